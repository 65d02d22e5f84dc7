#include "publish/readers/bulletin_index.hpp"

#include <algorithm>
#include <cstring>
#include <optional>

#include "platform/files/file_reader.hpp"
#include "platform/files/files.hpp"
#include "publish/readers/bulletin_block.hpp"

namespace dezidu {

namespace {

constexpr std::size_t kHeaderLines = 5;  // divider, empty, subject, date, empty
// Longer lines are not taken for divider lines: no settings write one that long.
constexpr std::size_t kLongestDivider = 64 * 1024;

bool whole(const NewsLine& line) { return line.length == line.text.size(); }

// The length of the SGR sequence at `at`, or 0 when none begins there.
std::size_t colourLength(std::string_view text, std::size_t at) {
    if (text.substr(at, 2) != "\x1b[") return 0;
    std::size_t i = at + 2;
    while (i < text.size() && ((text[i] >= '0' && text[i] <= '9') || text[i] == ';')) ++i;
    return i < text.size() && text[i] == 'm' ? i + 1 - at : 0;
}

// What follows `label` on a line made of colours, the label, colours and the value.
std::optional<std::string_view> labelledValue(std::string_view line, std::string_view label) {
    std::size_t at = skipColours(line, 0);
    if (line.substr(at, label.size()) != label) return std::nullopt;
    return line.substr(skipColours(line, at + label.size()));
}

bool isFooter(const NewsLine& line) { return whole(line) && isFooterText(line.text); }

// Whether the five lines `line(0)` to `line(4)` are a bulletin's heading. The cheap tests come
// first: this is asked of every line a body could end at.
template <typename Lines>
bool beginsHeading(const Lines& line) {
    if (!line(1).text.empty() || !line(4).text.empty()) return false;
    if (!whole(line(0)) || !whole(line(2)) || !whole(line(3))) return false;
    return headingOf(line(0).text, line(2).text, line(3).text).has_value();
}

// The body without its colours.
std::string bodyTextOf(std::string_view file, const IndexedBulletin& b) {
    return withoutColours(file.substr(b.bodyOffset, b.bodyLength));
}

}  // namespace

std::size_t skipColours(std::string_view text, std::size_t at) {
    while (std::size_t length = colourLength(text, at)) at += length;
    return at;
}

BulletinScanner::BulletinScanner(LineReader& lines, NewsTop top) : lines_(lines), inHead_(top == NewsTop::head) {}

void BulletinScanner::lookAhead(std::size_t count) {
    while (count_ < count && !linesDone_) {
        if (lines_.next(ring_[(head_ + count_) % kAhead])) ++count_;
        else linesDone_ = true;
    }
}

const NewsLine& BulletinScanner::take() {
    const NewsLine& line = ring_[head_];
    head_ = (head_ + 1) % kAhead;
    --count_;
    lastLine_ = line.number;
    return line;
}

// Whether the lines ahead begin a bulletin's heading.
bool BulletinScanner::headerAhead() {
    lookAhead(kHeaderLines);
    return count_ >= kHeaderLines && beginsHeading([this](std::size_t i) -> const NewsLine& { return ahead(i); });
}

BulletinScanner::Step BulletinScanner::next() {
    if (done_) return Step::rest;
    return inBody_ ? inBody() : begin();
}

BulletinScanner::Step BulletinScanner::begin() {
    // The head runs up to the first heading.
    while (inHead_) {
        lookAhead(1);
        if (count_ == 0 || headerAhead()) {
            headLength_ = count_ > 0 ? ahead(0).offset : lines_.linesEnd();
            inHead_ = false;
        } else {
            take();
        }
    }
    if (!headerAhead()) {
        done_ = true;
        lookAhead(1);
        restOffset_ = count_ > 0 ? ahead(0).offset : lines_.linesEnd();
        restLine_ = count_ > 0 ? ahead(0).number : lastLine_ + 1;
        return Step::rest;
    }
    bulletin_ = {};
    bulletin_.offset = ahead(0).offset;
    bulletin_.firstLine = ahead(0).number;
    bulletin_.subject = std::string(*labelledValue(ahead(2).text, kSubjectLabel));
    bulletin_.date = *parseDate(*labelledValue(ahead(3).text, kDateLabel));
    std::size_t bodyOffset = ahead(4).next;
    for (std::size_t i = 0; i < kHeaderLines; ++i) take();
    bulletin_.bodyOffset = bodyOffset;
    bodyEndLine_ = lastLine_ + 1;
    inBody_ = true;
    return Step::bulletin;
}

// The body runs to the first footer after an empty line. A body never runs on into another
// heading. (A body that itself holds an empty line and then the footer's text ends there: taking
// a later footer could take in news written by hand below it.)
BulletinScanner::Step BulletinScanner::inBody() {
    lookAhead(2);
    if (bulletin_.bodyLines > 0 && count_ >= 2 && ahead(0).length == 0 && isFooter(ahead(1))) {
        bulletin_.bodyLength = ahead(0).offset - bulletin_.bodyOffset;
        take();
        const NewsLine& footer = take();
        bulletin_.length = footer.next - bulletin_.offset;
        bulletin_.lineCount = footer.number - bulletin_.firstLine + 1;
        inBody_ = false;
        return Step::footer;
    }
    if (count_ == 0 || headerAhead()) {
        bulletin_.bodyLength = (count_ > 0 ? ahead(0).offset : lines_.linesEnd()) - bulletin_.bodyOffset;
        bulletin_.length = bulletin_.bodyOffset + bulletin_.bodyLength - bulletin_.offset;
        bulletin_.lineCount = lastLine_ - bulletin_.firstLine + 1;
        inBody_ = false;
        return Step::unclosed;
    }
    bodyLine_ = &take();
    ++bulletin_.bodyLines;
    bodyEndLine_ = lastLine_ + 1;
    return Step::bodyLine;
}

std::optional<DividerUnits> dividerUnits(std::string_view line) {
    const std::size_t n = line.size();
    if (n > kLongestDivider) return std::nullopt;
    constexpr std::size_t kFirsts = kDividerPositions / 2 + 1, kSeconds = kDividerPositions / 2;
    for (std::size_t a = 0; a * kFirsts <= n; ++a) {
        if ((n - a * kFirsts) % kSeconds != 0) continue;
        std::size_t b = (n - a * kFirsts) / kSeconds;
        std::string_view first = line.substr(0, a), second = line.substr(a, b);
        if (line.substr(n - a) != first) continue;
        bool matches = true;
        std::size_t at = 0;
        for (int position = 1; matches && position <= kDividerPositions; ++position) {
            auto unit = position % 2 == 1 ? first : second;
            matches = line.substr(at, unit.size()) == unit;
            at += unit.size();
        }
        if (matches) return DividerUnits{first, second};
    }
    return std::nullopt;
}

// A line of 79 positions alternating a first unit of a bytes and a second of b is periodic with
// the period p = a + b and 39 p + a bytes long, and each such line is one: one comparison for
// each period that the length allows (mostly one).
bool isDividerLine(std::string_view line) {
    const std::size_t n = line.size();
    if (n > kLongestDivider) return false;
    constexpr std::size_t kPairs = kDividerPositions / 2;  // first and second units, before the last first
    for (std::size_t p = (n + kPairs) / (kPairs + 1); p * kPairs <= n; ++p) {
        std::size_t first = n - p * kPairs;
        if (first > p) continue;
        if (p == 0 || std::memcmp(line.data(), line.data() + p, n - p) == 0) return true;
    }
    return false;
}

std::optional<HeadingText> headingOf(std::string_view divider, std::string_view subject, std::string_view date) {
    auto subjectText = labelledValue(subject, kSubjectLabel);
    if (!subjectText) return std::nullopt;
    auto dateText = labelledValue(date, kDateLabel);
    if (!dateText) return std::nullopt;
    auto parsed = parseDate(*dateText);
    if (!parsed || !isDividerLine(divider)) return std::nullopt;
    return HeadingText{*subjectText, *parsed};
}

bool isFooterText(std::string_view line) { return line.substr(skipColours(line, 0)) == kFooterText; }

std::optional<std::size_t> nextHeader(std::string_view newsFile, std::size_t from) {
    auto shown = newsFile.substr(0, newsFile.find(kEndOfFileMark));
    if (from >= shown.size()) return std::nullopt;
    MemoryBytes bytes(shown.substr(from));
    LineReader lines(bytes);
    auto header = nextHeaderIn(lines);
    if (!header) return std::nullopt;
    return from + header->offset;
}

std::optional<NewsLine> nextHeaderIn(LineReader& lines) {
    std::array<NewsLine, kHeaderLines> ring;  // the last five lines read, line n at n % 5
    std::size_t read = 0;
    while (lines.next(ring[read % kHeaderLines])) {
        if (++read < kHeaderLines) continue;
        std::size_t first = read - kHeaderLines;
        if (beginsHeading([&](std::size_t i) -> const NewsLine& { return ring[(first + i) % kHeaderLines]; }))
            return ring[first % kHeaderLines];
    }
    return std::nullopt;
}

int firstDifferingBulletin(std::string_view oneFile, const BulletinIndex& one, std::string_view otherFile,
                           const BulletinIndex& other) {
    std::size_t count = std::max(one.bulletins.size(), other.bulletins.size());
    for (std::size_t i = 0; i < count; ++i) {
        if (i >= one.bulletins.size() || i >= other.bulletins.size()) return static_cast<int>(i) + 1;
        const auto& a = one.bulletins[i];
        const auto& b = other.bulletins[i];
        if (a.subject != b.subject || a.date != b.date || a.bodyLines != b.bodyLines ||
            bodyTextOf(oneFile, a) != bodyTextOf(otherFile, b))
            return static_cast<int>(i) + 1;
    }
    return 0;
}

std::string withoutColours(std::string_view text) {
    std::string plain;
    for (std::size_t i = 0; i < text.size();) {
        if (std::size_t length = colourLength(text, i)) {
            i += length;
            continue;
        }
        plain += text[i++];
    }
    return plain;
}

BulletinIndex indexBulletins(std::string_view newsFile, NewsTop top) {
    MemoryBytes bytes(newsFile);
    LineReader lines(bytes);
    BulletinScanner scanner(lines, top);
    BulletinIndex index;
    for (;;) {
        auto step = scanner.next();
        index.headLength = scanner.headLength();
        if (step == BulletinScanner::Step::footer) {
            index.bulletins.push_back(scanner.bulletin());
        } else if (step == BulletinScanner::Step::unclosed) {
            index.restOffset = scanner.bulletin().offset;
            index.restLine = index.unclosedLine = scanner.bulletin().firstLine;
            return index;
        } else if (step == BulletinScanner::Step::rest) {
            index.restOffset = scanner.restOffset();
            index.restLine = scanner.restLine();
            return index;
        }
    }
}

}  // namespace dezidu
