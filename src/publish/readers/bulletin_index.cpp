#include "publish/readers/bulletin_index.hpp"

#include <algorithm>
#include <optional>

#include "platform/files/files.hpp"
#include "publish/readers/bulletin_block.hpp"

namespace dezidu {

namespace {

constexpr int kHeaderLines = 5;  // divider, empty, subject, date, empty
// The fewest lines after the divider's to the footer's: the rest of the header, one body line, the
// empty line.
constexpr std::size_t kShortestToFooter = kHeaderLines + 2;
// Longer lines are not taken for divider lines: no settings write one that long.
constexpr std::size_t kLongestDivider = 64 * 1024;

struct Line {
    std::size_t offset = 0;
    std::string_view text;  // without its line end
    std::size_t next = 0;   // offset of the line after it
};

std::vector<Line> splitLines(std::string_view file) {
    std::vector<Line> lines;
    std::size_t start = 0;
    while (start < file.size()) {
        std::size_t lf = file.find('\n', start);
        if (lf == std::string_view::npos) {
            lines.push_back({start, file.substr(start), file.size()});
            break;
        }
        std::size_t end = lf > start && file[lf - 1] == '\r' ? lf - 1 : lf;
        lines.push_back({start, file.substr(start, end - start), lf + 1});
        start = lf + 1;
    }
    return lines;
}

// The length of the SGR sequence at `at`, or 0 when none begins there.
std::size_t colourLength(std::string_view text, std::size_t at) {
    if (text.substr(at, 2) != "\x1b[") return 0;
    std::size_t i = at + 2;
    while (i < text.size() && ((text[i] >= '0' && text[i] <= '9') || text[i] == ';')) ++i;
    return i < text.size() && text[i] == 'm' ? i + 1 - at : 0;
}

std::size_t skipColours(std::string_view text, std::size_t at) {
    while (std::size_t length = colourLength(text, at)) at += length;
    return at;
}

// What follows `label` on a line made of colours, the label, colours and the value.
std::optional<std::string_view> labelledValue(std::string_view line, std::string_view label) {
    std::size_t at = skipColours(line, 0);
    if (line.substr(at, label.size()) != label) return std::nullopt;
    return line.substr(skipColours(line, at + label.size()));
}

bool isFooter(std::string_view line) { return line.substr(skipColours(line, 0)) == kFooterText; }

struct Header {
    std::string_view subject;
    CalendarDate date;
};

// The header of a bulletin whose divider is lines[first], if one begins there. The cheap tests
// come first: this is asked of every line a body could end at.
std::optional<Header> headerAt(const std::vector<Line>& lines, std::size_t first) {
    if (first + kHeaderLines > lines.size()) return std::nullopt;
    if (!lines[first + 1].text.empty() || !lines[first + 4].text.empty()) return std::nullopt;
    auto subject = labelledValue(lines[first + 2].text, kSubjectLabel);
    if (!subject) return std::nullopt;
    auto dateText = labelledValue(lines[first + 3].text, kDateLabel);
    if (!dateText) return std::nullopt;
    auto date = parseDate(*dateText);
    if (!date || !isDividerLine(lines[first].text)) return std::nullopt;
    return Header{*subject, *date};
}

bool isFooterAt(const std::vector<Line>& lines, std::size_t footer) {
    return lines[footer - 1].text.empty() && isFooter(lines[footer].text);
}

// The footer's line of the bulletin whose header begins at lines[first]: the first footer after
// an empty line. A body never runs on into another header. (A body that itself holds an empty
// line and then the footer's text ends there: taking a later footer could take in news written
// by hand below it.)
std::optional<std::size_t> footerOf(const std::vector<Line>& lines, std::size_t first) {
    for (std::size_t line = first + kHeaderLines; line < lines.size(); ++line) {
        if (line >= first + kShortestToFooter && isFooterAt(lines, line)) return line;
        if (headerAt(lines, line)) return std::nullopt;
    }
    return std::nullopt;
}

std::optional<IndexedBulletin> bulletinAt(const std::vector<Line>& lines, std::size_t first) {
    auto header = headerAt(lines, first);
    if (!header) return std::nullopt;
    auto footer = footerOf(lines, first);
    if (!footer) return std::nullopt;
    std::size_t body = first + kHeaderLines;
    IndexedBulletin b;
    b.offset = lines[first].offset;
    b.length = lines[*footer].next - b.offset;
    b.firstLine = static_cast<int>(first) + 1;
    b.lineCount = static_cast<int>(*footer - first) + 1;
    b.bodyOffset = lines[body].offset;
    b.bodyLength = lines[*footer - 1].offset - b.bodyOffset;
    b.bodyLines = static_cast<int>(*footer - 1 - body);
    b.subject = std::string(header->subject);
    b.date = header->date;
    return b;
}

// The body's text without its colours: the text colour that the coloured file puts in front of
// it, and those that pipe codes in it became.
std::string bodyTextOf(std::string_view file, const IndexedBulletin& b) {
    return withoutColours(file.substr(b.bodyOffset, b.bodyLength));
}

}  // namespace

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

bool isDividerLine(std::string_view line) { return dividerUnits(line).has_value(); }

std::optional<std::size_t> nextHeader(std::string_view newsFile, std::size_t from) {
    auto shown = newsFile.substr(0, newsFile.find(kEndOfFileMark));
    if (from >= shown.size()) return std::nullopt;
    auto lines = splitLines(shown.substr(from));
    for (std::size_t line = 0; line < lines.size(); ++line)
        if (headerAt(lines, line)) return from + lines[line].offset;
    return std::nullopt;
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
    // Byte 26 ends the file for Dezidu's own reading and for callers: no bulletin lies after it.
    auto shown = newsFile.substr(0, newsFile.find(kEndOfFileMark));
    auto lines = splitLines(shown);
    BulletinIndex index;
    std::size_t line = 0;
    if (top == NewsTop::head) {
        while (line < lines.size() && !bulletinAt(lines, line)) ++line;
        index.headLength = line < lines.size() ? lines[line].offset : shown.size();
    }
    std::size_t first = line;
    while (line < lines.size()) {
        auto bulletin = bulletinAt(lines, line);
        if (!bulletin) break;
        line += static_cast<std::size_t>(bulletin->lineCount);
        index.bulletins.push_back(std::move(*bulletin));
    }
    index.restOffset = line < lines.size() ? lines[line].offset
                       : line == first        ? index.headLength
                                              : lines[line - 1].next;
    index.restLine = static_cast<int>(line) + 1;
    return index;
}

int firstDifferingBulletin(std::string_view oneFile, const BulletinIndex& one, std::string_view otherFile,
                           const BulletinIndex& other) {
    std::size_t count = std::max(one.bulletins.size(), other.bulletins.size());
    for (std::size_t i = 0; i < count; ++i) {
        if (i >= one.bulletins.size() || i >= other.bulletins.size()) return static_cast<int>(i) + 1;
        const auto& p = one.bulletins[i];
        const auto& c = other.bulletins[i];
        if (p.subject != c.subject || p.date != c.date || p.bodyLines != c.bodyLines ||
            bodyTextOf(oneFile, p) != bodyTextOf(otherFile, c))
            return static_cast<int>(i) + 1;
    }
    return 0;
}

}  // namespace dezidu
