#include "publish/bulletin_index.hpp"

#include <optional>

#include "publish/news_files.hpp"

namespace dezidu {

namespace {

constexpr std::string_view kSubjectLabel = "Subject : ";
constexpr std::string_view kDateLabel = "Date    : ";
constexpr std::size_t kLongestDivider = 64 * 1024;  // longer lines are not looked at as dividers
constexpr int kHeaderLines = 5;  // divider, empty, subject, date, empty

struct Line {
    std::size_t offset = 0;
    std::string_view text;   // without its line end
    std::size_t next = 0;    // offset of the line after it
};

std::vector<Line> splitLines(std::string_view file) {
    std::vector<Line> lines;
    std::size_t start = 0;
    while (start < file.size()) {
        std::size_t lf = file.find('\n', start);
        std::size_t end = lf == std::string_view::npos ? file.size() : lf;
        std::size_t textEnd = end > start && file[end - 1] == '\r' && lf != std::string_view::npos ? end - 1 : end;
        lines.push_back({start, file.substr(start, textEnd - start), lf == std::string_view::npos ? end : lf + 1});
        start = lines.back().next;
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

// What follows `label` on a line made of colours, the label, colours and the rest.
std::optional<std::string> labelledValue(std::string_view line, std::string_view label) {
    std::size_t at = skipColours(line, 0);
    if (line.substr(at, label.size()) != label) return std::nullopt;
    return std::string(line.substr(skipColours(line, at + label.size())));
}

bool isFooter(std::string_view line) {
    std::size_t at = skipColours(line, 0);
    return line.substr(at) == kFooterText;
}

struct Header {
    std::string subject, date;
};

// The header of the bulletin whose divider is lines[first], if one begins there.
std::optional<Header> headerAt(const std::vector<Line>& lines, std::size_t first) {
    if (first + kHeaderLines > lines.size()) return std::nullopt;
    if (!lines[first + 1].text.empty() || !lines[first + 4].text.empty()) return std::nullopt;
    auto subject = labelledValue(lines[first + 2].text, kSubjectLabel);
    auto date = labelledValue(lines[first + 3].text, kDateLabel);
    if (!subject || !date || !isDividerLine(lines[first].text)) return std::nullopt;
    return Header{std::move(*subject), std::move(*date)};
}

// The bulletin whose divider is lines[first], if one begins there.
std::optional<IndexedBulletin> bulletinAt(const std::vector<Line>& lines, std::size_t first) {
    if (first + kHeaderLines + 2 >= lines.size()) return std::nullopt;  // too few lines for one
    auto header = headerAt(lines, first);
    if (!header) return std::nullopt;
    // The body has at least one line; the first footer after an empty line ends it, and a body
    // never runs on into the next bulletin's header.
    for (std::size_t footer = first + kHeaderLines + 1; footer < lines.size(); ++footer) {
        if (headerAt(lines, footer - 1)) return std::nullopt;
        if (footer == first + kHeaderLines + 1 || !isFooter(lines[footer].text) || !lines[footer - 1].text.empty())
            continue;
        IndexedBulletin b;
        b.offset = lines[first].offset;
        b.length = lines[footer].next - b.offset;
        b.firstLine = static_cast<int>(first) + 1;
        b.lineCount = static_cast<int>(footer - first) + 1;
        b.bodyLines = static_cast<int>(footer - 1 - (first + kHeaderLines));
        b.subject = std::move(header->subject);
        b.date = std::move(header->date);
        return b;
    }
    return std::nullopt;
}

}  // namespace

bool isDividerLine(std::string_view line) {
    const std::size_t n = line.size();
    if (n > kLongestDivider) return false;
    constexpr std::size_t kFirsts = kDividerPositions / 2 + 1, kSeconds = kDividerPositions / 2;
    for (std::size_t a = 0; a * kFirsts <= n; ++a) {
        if ((n - a * kFirsts) % kSeconds != 0) continue;
        std::size_t b = (n - a * kFirsts) / kSeconds;
        std::string_view first = line.substr(0, a), second = line.substr(a, b);
        bool matches = true;
        std::size_t at = 0;
        for (int position = 1; matches && position <= kDividerPositions; ++position) {
            auto unit = position % 2 == 1 ? first : second;
            matches = line.substr(at, unit.size()) == unit;
            at += unit.size();
        }
        if (matches) return true;
    }
    return false;
}

std::string withoutColours(std::string_view line) {
    std::string text;
    for (std::size_t i = 0; i < line.size();) {
        if (std::size_t length = colourLength(line, i)) {
            i += length;
            continue;
        }
        text += line[i++];
    }
    return text;
}

BulletinIndex indexBulletins(std::string_view newsFile) {
    newsFile = newsFile.substr(0, newsFile.find('\x1a'));
    auto lines = splitLines(newsFile);
    BulletinIndex index;
    std::size_t line = 0;
    while (auto bulletin = bulletinAt(lines, line)) {
        line += static_cast<std::size_t>(bulletin->lineCount);
        index.bulletins.push_back(std::move(*bulletin));
    }
    index.restOffset = line < lines.size() ? lines[line].offset : newsFile.size();
    index.restLine = static_cast<int>(line) + 1;
    return index;
}

}  // namespace dezidu
