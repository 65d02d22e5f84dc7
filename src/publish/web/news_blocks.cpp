#include "publish/web/news_blocks.hpp"

#include <algorithm>
#include <vector>


namespace dezidu {

namespace {

constexpr char kEscape = 27;

// FNV-1a, 64 bits: a digest that stays the same from one run and one machine to the next.
class Digest {
public:
    void add(std::string_view bytes) {
        for (unsigned char b : bytes) {
            value_ ^= b;
            value_ *= 0x100000001b3ULL;
        }
    }
    std::uint64_t value() const { return value_; }

private:
    std::uint64_t value_ = 0xcbf29ce484222325ULL;
};

// The length of the escape sequence at `at`: a CSI up to its final byte, or ESC and the byte
// after it; a sequence cut short ends before the byte that cannot belong to it.
std::size_t sequenceLength(std::string_view text, std::size_t at) {
    std::size_t i = at + 1;
    if (i < text.size() && text[i] == '[') {
        for (++i; i < text.size(); ++i) {
            auto b = static_cast<unsigned char>(text[i]);
            if (b >= 0x40 && b <= 0x7E) return i + 1 - at;
            if (b < 0x20 || b > 0x3F) return i - at;
        }
        return i - at;
    }
    while (i < text.size() && text[i] >= 0x20 && text[i] <= 0x2F) ++i;
    if (i < text.size() && text[i] >= 0x30 && text[i] <= 0x7E) ++i;
    return i - at;
}

WebBulletin webBulletin(std::string_view ansi, const IndexedBulletin& b) {
    WebBulletin web{b.subject, b.date, bodyText(ansi.substr(b.bodyOffset, b.bodyLength)), 0};
    Digest digest;
    digest.add(web.subject);
    digest.add("\n");
    digest.add(web.body);
    web.digest = digest.value();
    return web;
}

// The offset of the first sequence that moves the cursor to another row (or may: CUU, CUD, CUP,
// HVP, ED, restore), or the end.
std::size_t firstRowMove(std::string_view shown) {
    for (std::size_t at = shown.find(kEscape); at != std::string_view::npos; at = shown.find(kEscape, at + 1)) {
        std::size_t length = sequenceLength(shown, at);
        if (length < 3 || shown[at + 1] != '[') continue;
        char final = shown[at + length - 1];
        if (final == 'A' || final == 'B' || final == 'H' || final == 'f' || final == 'J' || final == 'u') return at;
    }
    return shown.size();
}

// Where each block begins: the row the cursor is on when the block's first byte comes, which is
// at the start of a line. Up to the first sequence that moves the cursor up or down, that is the
// lines before it and the glyphs that moved the cursor on from column 80; after one, the picture
// up to there says.
class BlockRows {
public:
    BlockRows(std::string_view shown, const AnsiPicture& picture)
        : shown_(shown), picture_(picture), firstMove_(firstRowMove(shown)) {}

    int rowAt(std::size_t offset, int line) const {
        if (offset == 0) return 0;
        if (offset <= firstMove_) {
            const auto& wraps = picture_.lastColumnGlyphs;
            auto wrapped = std::lower_bound(wraps.begin(), wraps.end(), offset) - wraps.begin();
            return line - 1 + static_cast<int>(wrapped);
        }
        return drawAnsi(shown_.substr(0, offset)).rows - 1;
    }

private:
    std::string_view shown_;
    const AnsiPicture& picture_;
    std::size_t firstMove_;
};

}  // namespace

std::string bodyText(std::string_view lines) {
    std::string text;
    text.reserve(lines.size());
    for (std::size_t i = 0; i < lines.size();) {
        char c = lines[i];
        if (c == kEscape) {
            i += sequenceLength(lines, i);
            continue;
        }
        if (c == '\r' && i + 1 < lines.size() && lines[i + 1] == '\n') {
            ++i;
            continue;
        }
        text += c;
        ++i;
    }
    if (!text.empty() && text.back() == '\n') text.pop_back();
    return text;
}

void drawNewsBlocks(std::string_view ansi, AnsiOptions options, NewsTop top, NewsBlockListener& listener) {
    auto index = indexBulletins(ansi, top);
    auto picture = drawAnsi(ansi, options);
    auto shown = ansi.substr(0, picture.shownLength);
    int rows = picture.rows;
    // A line end at the very end opens no row of its own.
    if (rows > 0 && !shown.empty() && shown.back() == '\n') {
        bool blank = true;
        for (int col = 1; col <= kAnsiColumns; ++col) blank &= picture.cell(rows, col) == Cell{};
        if (blank) --rows;
    }
    // The interpreter draws a file that goes on below its most rows over its last row: the page
    // ends above that one.
    if (rows >= kAnsiMostRows) rows = kAnsiMostRows - 1;
    struct Block {
        int firstRow;
        const IndexedBulletin* bulletin;  // none: the head above the bulletins, or the text after them
    };
    BlockRows where(shown, picture);
    std::vector<Block> blocks;
    if (index.headLength > 0) blocks.push_back({0, nullptr});
    for (const auto& b : index.bulletins) blocks.push_back({where.rowAt(b.offset, b.firstLine), &b});
    if (index.restOffset < shown.size() && index.restOffset >= index.headLength) blocks.push_back({where.rowAt(index.restOffset, index.restLine), nullptr});
    for (std::size_t i = 0; i < blocks.size(); ++i) {
        int first = i == 0 ? 0 : blocks[i].firstRow;  // what the first block's bytes draw above it is its own
        int end = i + 1 < blocks.size() ? blocks[i + 1].firstRow : rows;
        if (first >= rows && i > 0) break;  // below the rows drawn
        if (blocks[i].bulletin) listener.bulletinBegins(webBulletin(ansi, *blocks[i].bulletin));
        else listener.handMadeTextBegins(i == 0 && index.headLength > 0);
        for (int row = first; row < end && row < rows; ++row)
            listener.row(std::span<const Cell, kAnsiColumns>(&picture.cells[static_cast<std::size_t>(row) * kAnsiColumns],
                                                             kAnsiColumns));
        listener.blockEnds();
    }
}

void forEachBulletin(std::string_view ansi, NewsTop top, int most, const std::function<void(const WebBulletin&)>& each) {
    auto index = indexBulletins(ansi, top);
    int told = 0;
    for (const auto& b : index.bulletins) {
        if (told++ == most) return;
        each(webBulletin(ansi, b));
    }
}

}  // namespace dezidu
