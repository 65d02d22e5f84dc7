#include "publish/web/news_page.hpp"

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstring>
#include <optional>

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

// The opening tag of a run drawn as a box of its own (inline-block: its background fills its
// cells whatever the font): the cells on a background, the blocks, the rarer colours.
std::string boxOf(const Look& look) {
    std::string classes;
    auto add = [&](const std::string& name) { classes += (classes.empty() ? "" : " ") + name; };
    if (look.foreground >= 0 && look.foreground != kDefaultForeground) add(std::string("f") + kHex[look.foreground]);
    if (look.background != 0) add(std::string("b") + kHex[look.background]);
    if (look.blink) add("k");
    if (look.block != Block::none) add(kBlockClass[static_cast<int>(look.block)]);
    if (classes.empty()) return "<span>";
    return classes.find(' ') == std::string::npos ? "<span class=" + classes + ">" : "<span class=\"" + classes + "\">";
}

// The glyphs on black in the colours most text is in are written in elements of their own, one
// element name for each colour, which may run on over the end of a row: short markup for the
// bulk of the news. None: the colour is drawn as a box.
constexpr const char* kTextElement[16] = {nullptr, "cite", "abbr", "bdi", "samp", nullptr, nullptr, "",
                                          "small", "u",    "q",    "a",   "var",  "kbd",   "i",     "b"};
// Two colours taking turns cell by cell, as a divider does, are one element at least this long.
constexpr int kShortestAlternation = 6;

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

// Writes the rows of a block: the cells up to the last that shows something on the black of the
// page. Glyphs on black in a colour of kTextElement are text in that colour's element (light
// grey needs none), which stays open over the end of the row while the next row goes on in it;
// two such colours taking turns are one element; everything else is a box of one look. The
// markup of each look and each glyph is worked out once, and a row is put together in a buffer
// of its own before it is appended. A row with boxes is itself a box (class r).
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
        // A row with boxes is a box of its own, which keeps what they draw inside it.
        bool boxed = false;
        for (int col = 0; col < end && !boxed; ++col) boxed = !isText(looks[static_cast<std::size_t>(col)]);
        if (boxed) {
            closeText(at);
            put(at, "<span class=r>");
        }
        for (int col = 0; col < end;) {
            const auto& look = looks[static_cast<std::size_t>(col)];
            if (!isText(look)) {
                closeText(at);
                auto run = look;
                int last = col + 1;
                while (last < end && joins(run, looks[static_cast<std::size_t>(last)])) ++last;
                put(at, box(run));
                for (; col < last; ++col) put(at, glyphs_[cells[static_cast<std::size_t>(col)].ch]);
                put(at, "</span>");
                continue;
            }
            if (int turns = alternation(looks, col, end); turns > 0) {
                closeText(at);
                put(at, alternating(look.foreground, looks[static_cast<std::size_t>(col + 1)].foreground));
                for (int stop = col + turns; col < stop; ++col) put(at, glyphs_[cells[static_cast<std::size_t>(col)].ch]);
                put(at, "</a>");
                continue;
            }
            // A blank shows no colour: it goes on in whatever is open.
            if (look.foreground >= 0 && (look.foreground != open_ || look.blink != openBlink_)) {
                closeText(at);
                openText(at, look);
            }
            put(at, glyphs_[cells[static_cast<std::size_t>(col)].ch]);
            ++col;
        }
        if (boxed) {
            closeText(at);
            put(at, "</span>");
        }
        out.append(row_.data(), static_cast<std::size_t>(at - row_.data()));
    }
    // Closes what is open: the block's rows end.
    void close(std::string& out) {
        char* at = row_.data();
        closeText(at);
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

    // Text on black in a colour that has an element (or in light grey, which needs none).
    static bool isText(const Look& look) {
        if (look.background != 0 || look.block != Block::none) return false;
        if (look.foreground < 0) return true;
        const char* element = kTextElement[look.foreground];
        return element && (*element || !look.blink);
    }
    // How many cells from `col` on take turns between two colours of text, each cell a glyph; 0
    // when fewer than kShortestAlternation do.
    static int alternation(const std::array<Look, kAnsiColumns>& looks, int col, int end) {
        const auto& a = looks[static_cast<std::size_t>(col)];
        if (a.foreground < 0 || a.blink || col + 1 >= end) return 0;
        const auto& b = looks[static_cast<std::size_t>(col + 1)];
        if (!isText(b) || b.foreground < 0 || b.blink || b.foreground == a.foreground) return 0;
        int last = col + 2;
        while (last < end) {
            const auto& c = looks[static_cast<std::size_t>(last)];
            const auto& same = (last - col) % 2 ? b : a;
            if (!isText(c) || c.blink || c.foreground != same.foreground) break;
            ++last;
        }
        return last - col >= kShortestAlternation ? last - col : 0;
    }

    void openText(char*& at, const Look& look) {
        open_ = look.foreground;
        openBlink_ = look.blink;
        const char* element = kTextElement[open_];
        if (!*element) return;  // light grey: the page's own colour
        put(at, "<");
        put(at, element);
        if (look.blink) put(at, " class=k");
        put(at, ">");
    }
    void closeText(char*& at) {
        if (open_ >= 0 && *kTextElement[open_]) {
            put(at, "</");
            put(at, kTextElement[open_]);
            put(at, ">");
        }
        open_ = -1;
        openBlink_ = false;
    }

    const Tag& box(const Look& look) {
        std::size_t key = ((static_cast<std::size_t>(look.foreground + 1) * 16 + static_cast<std::size_t>(look.background)) * 2 +
                           (look.blink ? 1 : 0)) * 6 + static_cast<std::size_t>(look.block);
        auto& tag = boxes_[key];
        if (tag.size == 0) tag = Tag::of(boxOf(look));
        return tag;
    }
    const Tag& alternating(int first, int second) {
        auto& tag = alternations_[static_cast<std::size_t>(first * 16 + second)];
        if (tag.size == 0) tag = Tag::of(std::string("<a class=\"p") + kHex[first] + " q" + kHex[second] + "\">");
        return tag;
    }

    // The longest row: a box of the longest opening for each cell, each glyph 5 bytes at most,
    // and room for the whole copy of the last piece.
    static constexpr std::size_t kLongestRow = 64 + kAnsiColumns * (32 + 5 + 7) + 64;

    bool ice_;
    int open_ = -1;  // the colour of the text element open; -1 none
    bool openBlink_ = false;
    std::array<Glyph, 256> glyphs_;
    std::array<Tag, 17 * 16 * 2 * 6> boxes_;
    std::array<Tag, 16 * 16> alternations_;
    std::array<char, kLongestRow> row_;
};

std::string styleSheet() {
    std::string css =
        ":root{color-scheme:dark}"
        "html{background:#000;color:#aaa;-webkit-text-size-adjust:100%;text-size-adjust:100%}"
        "body{margin:0;padding:8px 0}"
        // 80 columns fit from a phone's 400 px up to 16 px letters; rows as high as their cells.
        "pre{margin:0 auto;width:80ch;overflow:hidden;background:#000;color:#aaa;--f:#aaa;"
        "font-family:\"DejaVu Sans Mono\",\"Liberation Mono\",\"Noto Sans Mono\",\"Cascadia Mono\",Consolas,Menlo,"
        "\"Courier New\",monospace;font-size:min(16px,calc((100vw - 16px) / 49));line-height:1.125em;"
        "font-variant-ligatures:none;font-kerning:none}"
        // The elements of text are only its colours.
        "pre *{font:inherit;text-decoration:none}"
        "pre q::before,pre q::after{content:none}"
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
        // Two colours taking turns: the glyphs cut out of stripes one cell wide.
        "[class^=p]{color:transparent;background:repeating-linear-gradient(90deg,var(--p) 0 1ch,var(--q) 0 2ch);"
        "-webkit-background-clip:text;background-clip:text}"
        "@supports not ((-webkit-background-clip:text) or (background-clip:text)){[class^=p]{color:var(--p);background:none}}"
        ".k{animation:k 1s step-end infinite}"
        "@keyframes k{50%{color:transparent;--f:transparent}}"
        "@media (prefers-reduced-motion:reduce){.k{animation:none}}";
    for (int c = 0; c < 16; ++c) {
        css += std::string(".f") + kHex[c] + "{color:" + kPalette[c] + ";--f:" + kPalette[c] + "}";
        css += std::string(".b") + kHex[c] + "{background-color:" + kPalette[c] + "}";
        css += std::string(".p") + kHex[c] + "{--p:" + kPalette[c] + "}.q" + kHex[c] + "{--q:" + kPalette[c] + "}";
        if (kTextElement[c] && *kTextElement[c]) css += std::string("pre ") + kTextElement[c] + "{color:" + kPalette[c] + "}";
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
    PageWriter(TextOut& out, const PageOptions& options, ArticleIds::Recount recount)
        : out_(out), rows_(options.ice), ids_(std::move(recount)) {}

    // Where the first article begins on the page; -1: none yet.
    std::int64_t firstArticleAt() const { return firstArticleAt_; }

    void bulletinBegins(const WebBulletin& bulletin) override {
        if (firstArticleAt_ < 0) firstArticleAt_ = out_.written();
        std::string heading = bulletin.subject.empty() ? "(no subject)" : escaped(cp437ToUtf8(bulletin.subject));
        out_ << "<article id=\"" << ids_.next(bulletin) << "\">\n<h2 class=v>" << heading << ", <time datetime=\""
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
            out_ << "<section>\n<h2 class=v>" << heading_ << "</h2>\n";
            begun_ = true;
            static const std::array<Cell, kAnsiColumns> blank{};
            for (; blankRowsWaiting_ > 0; --blankRowsWaiting_) writeRow(blank);
        }
        writeRow(cells);
    }
    void blockEnds() override {
        if (!begun_) return;
        if (rowsWritten_ > 0) {
            line_.clear();
            rows_.close(line_);
            out_ << line_ << "</pre>\n";
        }
        rowsWritten_ = 0;
        out_ << closing_;
    }

private:
    void writeRow(std::span<const Cell, kAnsiColumns> cells) {
        line_.clear();
        // A line end right after <pre> is not part of its text: the first row follows one.
        line_ += rowsWritten_++ == 0 ? "<pre>\n" : "\n";
        rows_.append(line_, cells);
        out_ << line_;
    }

    TextOut& out_;
    RowWriter rows_;
    ArticleIds ids_;
    std::int64_t firstArticleAt_ = -1;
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

namespace {

// What a page records at its end of what it was drawn from, for the next page.
struct PageStamp {
    bool ice = false;
    int top = 0;
    AnsiIdentity ansi;
    std::int64_t from = 0;  // where the first bulletin begins in the ANSI file
    int rendition = 0;      // of the interpreter there
    int parts = 0;          // the parts of it the drawing after it depends on (renditionParts)
    // From there on, every byte is text or a colour and the interpreter was at a fresh row there:
    // the blocks drawn of them are drawn the same wherever they stand (and after the same rendition).
    bool carry = false;
    std::int64_t articlesBegin = 0, articlesEnd = 0;  // on the page: the first article up to </main>
};

constexpr std::string_view kStampStart = "<!-- dezidu page 2 ";
constexpr std::string_view kMainEnd = "</main>\n";
constexpr std::string_view kPageEnd = " -->\n</body>\n</html>\n";
// The stamp fits in the last bytes of the page.
constexpr std::size_t kStampRoom = 512;

std::string stampText(const PageStamp& stamp) {
    char text[kStampRoom];
    std::snprintf(text, sizeof text, "ice %d top %d ansi %llu %llu %lld %lld from %lld rendition %d parts %d carry %d articles %lld %lld",
                  stamp.ice ? 1 : 0, stamp.top, static_cast<unsigned long long>(stamp.ansi.device),
                  static_cast<unsigned long long>(stamp.ansi.inode), static_cast<long long>(stamp.ansi.size),
                  static_cast<long long>(stamp.ansi.modified), static_cast<long long>(stamp.from), stamp.rendition, stamp.parts,
                  stamp.carry ? 1 : 0, static_cast<long long>(stamp.articlesBegin), static_cast<long long>(stamp.articlesEnd));
    return std::string(kStampStart) + text;
}

// The stamp at the end of an earlier page, when the page ends as Dezidu ends one and its size is
// the size the stamp gives it.
std::optional<PageStamp> stampOf(EarlierPage& page) {
    auto size = page.size();
    auto tailAt = std::max<std::int64_t>(0, size - static_cast<std::int64_t>(kStampRoom));
    auto tail = page.read(tailAt, kStampRoom);
    if (static_cast<std::int64_t>(tail.size()) != size - tailAt || !tail.ends_with(kPageEnd)) return std::nullopt;
    auto at = tail.rfind(kStampStart);
    if (at == std::string::npos || at < kMainEnd.size() || tail.compare(at - kMainEnd.size(), kMainEnd.size(), kMainEnd) != 0)
        return std::nullopt;
    std::string fields = tail.substr(at + kStampStart.size(), tail.size() - kPageEnd.size() - at - kStampStart.size());
    PageStamp stamp;
    int ice = 0, carry = 0, used = 0;
    unsigned long long device = 0, inode = 0;
    long long ansiSize = 0, modified = 0, from = 0, begin = 0, end = 0;
    if (std::sscanf(fields.c_str(), "ice %d top %d ansi %llu %llu %lld %lld from %lld rendition %d parts %d carry %d articles %lld %lld%n",
                    &ice, &stamp.top, &device, &inode, &ansiSize, &modified, &from, &stamp.rendition, &stamp.parts, &carry,
                    &begin, &end, &used) != 12 ||
        static_cast<std::size_t>(used) != fields.size())
        return std::nullopt;
    stamp.ice = ice != 0;
    stamp.carry = carry != 0;
    stamp.ansi = {device, inode, ansiSize, modified};
    stamp.from = from;
    stamp.articlesBegin = begin;
    stamp.articlesEnd = end;
    // The articles end right before the stamp's own </main>.
    if (end + static_cast<std::int64_t>(kMainEnd.size()) != tailAt + static_cast<std::int64_t>(at) || begin <= 0 || begin >= end)
        return std::nullopt;
    return stamp;
}

// Takes the first bulletin's words, and nothing else.
class FirstBulletin : public NewsBlockListener {
public:
    void bulletinBegins(const WebBulletin& bulletin) override {
        if (bulletins++ == 0) first = bulletin;
    }
    void handMadeTextBegins(bool) override {}
    void row(std::span<const Cell, kAnsiColumns>) override {}
    void blockEnds() override {}

    int bulletins = 0;
    WebBulletin first;
};

constexpr std::string_view kArticleStart = "<article id=\"";

// Whether the ids of the earlier page's articles stay what they are below a new first article of
// the id `id`: a bulletin repeating one above it on the same day is counted (web_names.hpp), so
// an article of that day with the same date and digest would change its number.
bool idsStayBelow(EarlierPage& page, const PageStamp& stamp, const std::string& id) {
    constexpr std::size_t kChunk = 64 * 1024;
    std::int64_t at = stamp.articlesBegin;
    std::string bytes = page.read(at, kChunk);
    std::size_t next = 0;
    if (!bytes.starts_with(kArticleStart)) return false;
    constexpr std::size_t kDateAndDigest = 1 + 8 + 1 + 16;  // n YYYYMMDD - digest
    for (;;) {
        auto found = bytes.find(kArticleStart, next);
        if (found == std::string::npos || found + kArticleStart.size() + kDateAndDigest > bytes.size()) {
            // Read on from the last article found (or what may be the start of one).
            std::size_t keep = found == std::string::npos ? std::min(bytes.size(), kArticleStart.size()) : bytes.size() - found;
            at += static_cast<std::int64_t>(bytes.size() - keep);
            if (at >= stamp.articlesEnd) return true;
            auto more = page.read(at + static_cast<std::int64_t>(keep), kChunk);
            if (more.empty()) return true;
            bytes = bytes.substr(bytes.size() - keep) + more;
            next = 0;
            continue;
        }
        if (at + static_cast<std::int64_t>(found) >= stamp.articlesEnd) return true;
        std::string_view old(bytes.data() + found + kArticleStart.size(), kDateAndDigest);
        if (old.substr(0, 9) != std::string_view(id).substr(0, 9)) return true;  // another day: counted anew
        if (old == std::string_view(id).substr(0, kDateAndDigest)) return false;
        next = found + kArticleStart.size();
    }
}

struct CarriedArticles {
    PageStamp stamp;
    bool newFirstClean = false;  // the new first bulletin is text and colours, begun at a fresh row
    int parts = 0;               // what the drawing from the new first bulletin on depends on
};

// The earlier page's articles, when the news below the new first bulletin is byte for byte what
// the earlier page drew them from, drawn the same here: after the same rendition, at a fresh row.
std::optional<CarriedArticles> carriedFrom(EarlierPage& page, const NewsOpener& ansiNews, const PageOptions& options) {
    auto stamp = stampOf(page);
    if (!stamp || !stamp->carry || stamp->ice != options.ice || stamp->top != static_cast<int>(options.top)) return std::nullopt;
    if (!(page.oldAnsi() == stamp->ansi)) return std::nullopt;
    FirstBulletin first;
    DrawnBulletins found;
    drawFirstBulletin(ansiNews, AnsiOptions{options.ice, true}, options.top, first, found);
    if (found.end < 0 || first.bulletins != 1 || !found.freshAtEnd ||
        ((found.renditionAtEnd ^ stamp->rendition) & renditionParts(stamp->parts)) != 0)
        return std::nullopt;
    if (!page.sameAnsiTail(found.end, stamp->from)) return std::nullopt;
    if (!idsStayBelow(page, *stamp, ArticleIds().next(first.first))) return std::nullopt;
    return CarriedArticles{*stamp, found.freshThere && found.onlyTextAndColours,
                           found.dependsOn | (stamp->parts & found.inheritedAtEnd)};
}

void writeHead(TextOut& out, const PageOptions& options) {
    std::string title = options.boardName.empty() ? "News" : escaped(cp437ToUtf8(options.boardName)) + " news";
    out << "<!DOCTYPE html>\n<html>\n<head>\n<meta charset=\"utf-8\">\n"
           "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">\n"
           "<meta name=\"generator\" content=\"Dezidu\">\n<title>"
        << title << "</title>\n<style>\n" << styleSheet() << "\n</style>\n</head>\n<body>\n<main>\n<h1 class=v>"
        << title << "</h1>\n";
}

}  // namespace

void writeNewsPage(const NewsOpener& ansiNews, const PageOptions& options, const PageOut& out,
                   const std::optional<AnsiIdentity>& drawnFrom, EarlierPage* earlier) {
    auto carried = earlier ? carriedFrom(*earlier, ansiNews, options) : std::nullopt;
    TextOut text(out.write);
    writeHead(text, options);
    PageWriter page(text, options, [&](std::size_t from, std::size_t to, std::uint64_t digest) {
        return countDigest(ansiNews, from, to, digest);
    });
    DrawnBulletins found;
    PageStamp stamp;
    if (carried) {
        drawFirstBulletin(ansiNews, AnsiOptions{options.ice, true}, options.top, page, found);
        text.flush();
        auto length = carried->stamp.articlesEnd - carried->stamp.articlesBegin;
        out.copyEarlier(carried->stamp.articlesBegin, length);
        text.skip(length);
        stamp.carry = carried->newFirstClean;
        stamp.parts = carried->parts;
    } else {
        drawNewsBlocks(ansiNews, AnsiOptions{options.ice, true}, options.top, page, &found);
        stamp.carry = found.begin >= 0 && found.freshThere && found.onlyTextAndColours;
        stamp.parts = found.dependsOn;
    }
    stamp.ice = options.ice;
    stamp.top = static_cast<int>(options.top);
    stamp.from = found.begin;
    stamp.rendition = found.renditionThere;
    stamp.articlesBegin = page.firstArticleAt();
    stamp.articlesEnd = text.written();
    if (drawnFrom) stamp.ansi = *drawnFrom;
    else stamp.carry = false;
    if (stamp.articlesBegin < 0) stamp.carry = false;
    text << kMainEnd << stampText(stamp) << kPageEnd;
    text.flush();
}

void writeNewsPage(const NewsOpener& ansiNews, const PageOptions& options, const std::function<void(std::string_view)>& write) {
    writeNewsPage(ansiNews, options, PageOut{write, {}}, std::nullopt, nullptr);
}

void writeNewsPage(std::string_view ansiNews, const PageOptions& options, const std::function<void(std::string_view)>& write) {
    writeNewsPage(openerOf(ansiNews), options, write);
}

}  // namespace dezidu
