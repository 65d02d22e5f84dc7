#include "publish/web/news_page.hpp"

#include <algorithm>
#include <array>
#include <cstring>

#include "config/settings.hpp"
#include "platform/machine/cp437.hpp"
#include "publish/web/news_blocks.hpp"
#include "publish/web/text_out.hpp"
#include "publish/web/web_names.hpp"

namespace dezidu {

namespace {

// The 16 PC colours as a VGA shows them.
constexpr const char* kPalette[16] = {"#000000", "#0000aa", "#00aa00", "#00aaaa", "#aa0000", "#aa00aa",
                                      "#aa5500", "#aaaaaa", "#555555", "#5555ff", "#55ff55", "#55ffff",
                                      "#ff5555", "#ff55ff", "#ffff55", "#ffffff"};
constexpr const char* kHex = "0123456789abcdef";
constexpr int kDefaultForeground = 7;

// The blocks that fill a whole cell or half of it are drawn as the cell's own background, so
// that they touch their neighbours whatever the font; the character stays in the text.
enum class Block { none, full, upper, lower, left, right };

Block blockOf(std::uint8_t ch) {
    switch (ch) {
    case 0xDB: return Block::full;
    case 0xDF: return Block::upper;
    case 0xDC: return Block::lower;
    case 0xDD: return Block::left;
    case 0xDE: return Block::right;
    default: return Block::none;
    }
}

constexpr const char* kBlockClass[] = {"", "zf", "zt", "zb", "zl", "zr"};

bool isBlank(std::uint8_t ch) { return ch == 0 || ch == ' ' || ch == 0xFF; }

// How a cell looks, as far as its span goes.
struct Look {
    int foreground = -1;  // -1: any (the run so far is blank)
    int background = 0;
    bool blink = false;
    Block block = Block::none;
};

Look lookOf(Cell cell, bool ice) {
    Look look;
    look.background = (cell.attr >> 4) & 7;
    bool bit7 = (cell.attr & 0x80) != 0;
    if (ice && bit7) look.background += 8;
    look.block = blockOf(cell.ch);
    if (!isBlank(cell.ch)) {
        look.foreground = cell.attr & 15;
        look.blink = bit7 && !ice;
    }
    return look;
}

// The cell joins the run: the same background, and the same colour and blinking where both have
// a glyph (a blank has no colour of its own); a block joins only its own kind.
bool joins(Look& run, const Look& cell) {
    if (run.background != cell.background || run.block != cell.block) return false;
    if (cell.foreground < 0) return run.block == Block::none;
    if (run.foreground < 0) {
        run.foreground = cell.foreground;
        run.blink = cell.blink;
        return true;
    }
    return run.foreground == cell.foreground && run.blink == cell.blink;
}

// The opening tag of a run's span.
std::string spanOf(const Look& look) {
    std::string classes;
    auto add = [&](const std::string& name) { classes += (classes.empty() ? "" : " ") + name; };
    if (look.foreground >= 0 && look.foreground != kDefaultForeground) add(std::string("f") + kHex[look.foreground]);
    if (look.background != 0) add(std::string("b") + kHex[look.background]);
    if (look.blink) add("k");
    if (look.block != Block::none) add(kBlockClass[static_cast<int>(look.block)]);
    return classes.empty() ? "<span>" : "<span class=\"" + classes + "\">";
}

// Each glyph as the page writes it: the Unicode form of its CP437 byte, markup characters escaped.
std::string glyphOf(std::uint8_t ch) {
    char32_t glyph = cp437ToUnicode(ch);
    if (glyph == '&') return "&amp;";
    if (glyph == '<') return "&lt;";
    if (glyph == '>') return "&gt;";
    std::string utf8;
    appendUtf8(utf8, glyph);
    return utf8;
}

// Writes the rows: the cells up to the last that shows something on the black of the page, in
// runs. The opening of each look's span and each glyph are worked out once, and a row is put
// together in a buffer of its own before it is appended.
class RowWriter {
public:
    explicit RowWriter(bool ice) : ice_(ice) {
        for (int ch = 0; ch < 256; ++ch) glyphs_[static_cast<std::size_t>(ch)] = Glyph::of(glyphOf(static_cast<std::uint8_t>(ch)));
    }

    void append(std::string& out, std::span<const Cell, kAnsiColumns> cells) {
        std::array<Look, kAnsiColumns> looks;
        int end = 0;
        for (int col = 0; col < kAnsiColumns; ++col) {
            auto cell = cells[static_cast<std::size_t>(col)];
            looks[static_cast<std::size_t>(col)] = lookOf(cell, ice_);
            if (!isBlank(cell.ch) || looks[static_cast<std::size_t>(col)].background != 0) end = col + 1;
        }
        char* at = row_.data();
        put(at, "<span class=\"r\">");
        if (end == 0) *at++ = ' ';
        for (int col = 0; col < end;) {
            auto run = looks[static_cast<std::size_t>(col)];
            int last = col + 1;
            while (last < end && joins(run, looks[static_cast<std::size_t>(last)])) ++last;
            put(at, span(run));
            for (; col < last; ++col) put(at, glyphs_[cells[static_cast<std::size_t>(col)].ch]);
            put(at, "</span>");
        }
        put(at, "</span>");
        out.append(row_.data(), static_cast<std::size_t>(at - row_.data()));
    }

private:
    // A short piece of markup held in place, copied whole (a fixed size copies fastest) and
    // counted by its own size.
    template <std::size_t N>
    struct Piece {
        std::array<char, N> bytes{};
        std::size_t size = 0;
        static Piece of(std::string_view text) {
            Piece piece;
            piece.size = std::min(text.size(), N);
            std::copy_n(text.data(), piece.size, piece.bytes.data());
            return piece;
        }
    };
    using Glyph = Piece<8>;
    using Tag = Piece<32>;

    static void put(char*& at, std::string_view text) {
        std::memcpy(at, text.data(), text.size());
        at += text.size();
    }
    template <std::size_t N>
    static void put(char*& at, const Piece<N>& piece) {
        std::memcpy(at, piece.bytes.data(), N);
        at += piece.size;
    }

    const Tag& span(const Look& look) {
        std::size_t key = ((static_cast<std::size_t>(look.foreground + 1) * 16 + static_cast<std::size_t>(look.background)) * 2 +
                           (look.blink ? 1 : 0)) * 6 + static_cast<std::size_t>(look.block);
        auto& tag = spans_[key];
        if (tag.size == 0) tag = Tag::of(spanOf(look));
        return tag;
    }

    // The longest row: a span of the longest opening for each cell, each glyph 5 bytes at most,
    // and room for the whole copy of the last piece.
    static constexpr std::size_t kLongestRow = 32 + kAnsiColumns * (32 + 5 + 7) + 32;

    bool ice_;
    std::array<Glyph, 256> glyphs_;
    std::array<Tag, 17 * 16 * 2 * 6> spans_;
    std::array<char, kLongestRow> row_;
};

std::string styleSheet() {
    std::string css =
        ":root{color-scheme:dark}"
        "html{background:#000;color:#aaa;-webkit-text-size-adjust:100%;text-size-adjust:100%}"
        "body{margin:0;padding:8px 0}"
        // 80 columns fit from a phone's 400 px up to 16 px letters; rows as high as their cells.
        "pre{margin:0 auto;width:80ch;background:#000;color:#aaa;--f:#aaa;"
        "font-family:\"DejaVu Sans Mono\",\"Liberation Mono\",\"Noto Sans Mono\",\"Cascadia Mono\",Consolas,Menlo,"
        "\"Courier New\",monospace;font-size:min(16px,calc((100vw - 16px) / 49));line-height:1.125em;"
        "font-variant-ligatures:none;font-kerning:none}"
        ".r{display:inline-block;vertical-align:top;width:80ch;height:1.125em;overflow:hidden}"
        ".r>span{display:inline-block;vertical-align:top;height:100%}"
        ".v{position:absolute;width:1px;height:1px;margin:-1px;padding:0;border:0;overflow:hidden;"
        "clip:rect(0 0 0 0);clip-path:inset(50%);white-space:nowrap}"
        ".zf,.zt,.zb,.zl,.zr{color:transparent}"
        ".zf{background-image:linear-gradient(var(--f),var(--f))}"
        ".zt{background-image:linear-gradient(var(--f) 50%,transparent 50%)}"
        ".zb{background-image:linear-gradient(transparent 50%,var(--f) 50%)}"
        ".zl{background-image:linear-gradient(90deg,var(--f) 50%,transparent 50%);background-size:1ch 100%}"
        ".zr{background-image:linear-gradient(90deg,transparent 50%,var(--f) 50%);background-size:1ch 100%}"
        ".k{animation:k 1s step-end infinite}"
        "@keyframes k{50%{color:transparent;--f:transparent}}"
        "@media (prefers-reduced-motion:reduce){.k{animation:none}}";
    for (int c = 0; c < 16; ++c) {
        css += std::string(".f") + kHex[c] + "{color:" + kPalette[c] + ";--f:" + kPalette[c] + "}";
        css += std::string(".b") + kHex[c] + "{background-color:" + kPalette[c] + "}";
    }
    return css;
}

bool isBlankRow(std::span<const Cell, kAnsiColumns> cells) {
    for (auto cell : cells)
        if (!(cell == Cell{})) return false;
    return true;
}

// The blocks as the page holds them. Text that is no bulletin (the head above them, the text
// after them) is left out while it is only empty rows (such as the empty line after the last
// bulletin): it begins with its first row that shows something, and the empty rows before that
// one are then written too.
class PageWriter : public NewsBlockListener {
public:
    PageWriter(TextOut& out, const PageOptions& options) : out_(out), rows_(options.ice) {}

    void bulletinBegins(const WebBulletin& bulletin) override {
        std::string heading = bulletin.subject.empty() ? "(no subject)" : escaped(cp437ToUtf8(bulletin.subject));
        out_ << "<article id=\"" << ids_.next(bulletin) << "\">\n<h2 class=\"v\">" << heading << ", <time datetime=\""
             << isoDate(bulletin.date) << "\">" << formatDate(bulletin.date) << "</time></h2>\n";
        closing_ = "</article>\n";
        begun_ = true;
    }
    void handMadeTextBegins(bool aboveTheBulletins) override {
        heading_ = aboveTheBulletins ? "Standing notice" : "Earlier news";
        closing_ = "</section>\n";
        begun_ = false;
        blankRowsWaiting_ = 0;
    }
    void row(std::span<const Cell, kAnsiColumns> cells) override {
        if (!begun_) {
            if (isBlankRow(cells)) {
                ++blankRowsWaiting_;
                return;
            }
            out_ << "<section>\n<h2 class=\"v\">" << heading_ << "</h2>\n";
            begun_ = true;
            static const std::array<Cell, kAnsiColumns> blank{};
            for (; blankRowsWaiting_ > 0; --blankRowsWaiting_) writeRow(blank);
        }
        writeRow(cells);
    }
    void blockEnds() override {
        if (!begun_) return;
        if (rowsWritten_ > 0) out_ << "</pre>\n";
        rowsWritten_ = 0;
        out_ << closing_;
    }

private:
    void writeRow(std::span<const Cell, kAnsiColumns> cells) {
        line_.clear();
        line_ += rowsWritten_++ == 0 ? "<pre>" : "\n";
        rows_.append(line_, cells);
        out_ << line_;
    }

    TextOut& out_;
    RowWriter rows_;
    ArticleIds ids_;
    std::string line_;
    std::string closing_;
    const char* heading_ = "";
    bool begun_ = false;  // the block's opening is written
    std::int64_t blankRowsWaiting_ = 0;
    std::int64_t rowsWritten_ = 0;
};

}  // namespace

PageOptions pageOptionsOf(const Settings& settings) {
    return {settings.boardName, settings.ice, settings.keepHead ? NewsTop::head : NewsTop::bulletins};
}

void writeNewsPage(const NewsOpener& ansiNews, const PageOptions& options, const std::function<void(std::string_view)>& write) {
    TextOut out(write);
    std::string title = options.boardName.empty() ? "News" : escaped(cp437ToUtf8(options.boardName)) + " news";
    out << "<!DOCTYPE html>\n<html>\n<head>\n<meta charset=\"utf-8\">\n"
           "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">\n"
           "<meta name=\"generator\" content=\"Dezidu\">\n<title>"
        << title << "</title>\n<style>\n" << styleSheet() << "\n</style>\n</head>\n<body>\n<main>\n<h1 class=\"v\">"
        << title << "</h1>\n";
    PageWriter page(out, options);
    drawNewsBlocks(ansiNews, AnsiOptions{options.ice, true}, options.top, page);
    out << "</main>\n</body>\n</html>\n";
    out.flush();
}

}  // namespace dezidu

namespace dezidu {

void writeNewsPage(std::string_view ansiNews, const PageOptions& options, const std::function<void(std::string_view)>& write) {
    writeNewsPage(openerOf(ansiNews), options, write);
}

}  // namespace dezidu
