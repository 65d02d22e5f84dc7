#include "publish/web/news_blocks.hpp"

#include <algorithm>
#include <deque>
#include <optional>
#include <vector>

#include "platform/files/file_reader.hpp"
#include "publish/readers/digest.hpp"
#include "publish/readers/line_reader.hpp"

namespace dezidu {

namespace {

constexpr unsigned char kEscape = 27;
constexpr std::size_t kReadSize = 256 * 1024;


// The body's bytes as WebBulletin holds them, handed in pieces of any size: each escape sequence
// (a CSI up to its final byte, or ESC and the bytes after it that belong to it; one cut short ends
// before the byte that cannot belong to it) and the CR of each CR LF taken out, and a line end at
// the very end too.
class BodyText {
public:
    // Appends what `bytes` add to the text to `out`.
    void add(std::string_view bytes, std::string& out) {
        for (char c : bytes) take(static_cast<unsigned char>(c), out);
    }
    // The end of the body.
    void end(std::string& out) {
        if (carriageReturn_) {
            carriageReturn_ = false;
            emit('\r', out);
        }
        state_ = State::text;
        lineEnd_ = false;
    }

private:
    enum class State : std::uint8_t { text, escape, intermediate, csi };

    void take(unsigned char b, std::string& out) {
        switch (state_) {
        case State::text: break;
        case State::escape:
            if (b == '[') {
                state_ = State::csi;
                return;
            }
            [[fallthrough]];
        case State::intermediate:
            if (b >= 0x20 && b <= 0x2F) {
                state_ = State::intermediate;
                return;
            }
            state_ = State::text;
            if (b >= 0x30 && b <= 0x7E) return;
            break;  // cut short: the byte counts on its own
        case State::csi:
            if (b >= 0x20 && b <= 0x3F) return;
            state_ = State::text;
            if (b >= 0x40 && b <= 0x7E) return;
            break;
        }
        if (carriageReturn_) {
            carriageReturn_ = false;
            if (b == '\n') return lineEndOf(out);
            emit('\r', out);
        }
        if (b == kEscape) state_ = State::escape;
        else if (b == '\r') carriageReturn_ = true;
        else if (b == '\n') lineEndOf(out);
        else emit(static_cast<char>(b), out);
    }
    void lineEndOf(std::string& out) {
        if (lineEnd_) out += '\n';
        lineEnd_ = true;  // written once something follows it
    }
    void emit(char c, std::string& out) {
        if (lineEnd_) out += '\n';
        lineEnd_ = false;
        out += c;
    }

    State state_ = State::text;
    bool carriageReturn_ = false;  // a CR came: it goes if LF follows
    bool lineEnd_ = false;         // a line end waits
};

// Reads a range of the news again, from a reader of its own opened the first time it is wanted.
class RangeReader {
public:
    explicit RangeReader(const NewsOpener& open) : open_(open) {}

    template <typename Each>
    void read(std::size_t offset, std::size_t length, Each each) {
        if (!source_) {
            source_ = open_();
            buffer_.resize(kReadSize);
        }
        source_->seek(static_cast<std::int64_t>(offset));
        while (length > 0) {
            std::size_t n = source_->read(buffer_.data(), std::min(length, buffer_.size()));
            if (n == 0) break;
            each(std::string_view(buffer_.data(), n));
            length -= n;
        }
    }

private:
    const NewsOpener& open_;
    std::unique_ptr<ByteSource> source_;
    std::vector<char> buffer_;
};

// Gathers a bulletin's digest (and, when asked, its body text) from the body lines the scanner
// hands on; a line longer than the scanner keeps is read again from the file.
class BulletinWords {
public:
    BulletinWords(RangeReader& again, bool keepBody) : again_(again), keepBody_(keepBody) {}

    // A bulletin with this subject begins.
    void begin(std::string_view subject) {
        text_.clear();
        body_ = {};
        digest_ = {};
        digest_.add(subject);
        digest_.add("\n");
        cut_ = false;
    }
    void bodyLine(const NewsLine& line) {
        if (cut_) return;
        if (line.length != line.text.size()) {
            cut_ = true;
            return;
        }
        std::size_t from = text_.size();
        body_.add(line.text, text_);
        body_.add(line.crlf ? "\r\n" : "\n", text_);
        settle(from);
    }
    // The bulletin is whole.
    WebBulletin bulletin(const IndexedBulletin& b) {
        if (cut_) {
            begin(b.subject);
            again_.read(b.bodyOffset, b.bodyLength, [&](std::string_view bytes) {
                std::size_t from = text_.size();
                body_.add(bytes, text_);
                settle(from);
            });
        }
        std::size_t from = text_.size();
        body_.end(text_);
        settle(from);
        WebBulletin web{b.subject, b.date, keepBody_ ? std::move(text_) : std::string(), digest_.value(), b.offset};
        text_.clear();
        return web;
    }

private:
    // The text from `from` on goes into the digest; without the body kept, it goes.
    void settle(std::size_t from) {
        digest_.add(std::string_view(text_).substr(from));
        if (!keepBody_) text_.clear();
    }

    RangeReader& again_;
    bool keepBody_;
    BodyText body_;
    std::string text_;
    Digest digest_;
    bool cut_ = false;
};

// Whether bytes handed in pieces are only text, CR, LF, TAB, BS, BEL and SGR sequences the
// interpreter carries out whole, and which parts of the rendition they were drawn in (see
// renditionParts) were never set by them before a glyph was drawn.
class TextAndColours {
public:
    void add(std::string_view bytes) {
        for (std::size_t i = 0; i < bytes.size() && clean_; ++i) {
            auto b = static_cast<unsigned char>(bytes[i]);
            if (state_ == State::text) {
                if (inherited_ == 0) {
                    // Nothing is inherited any more: only the sequences matter.
                    auto next = bytes.find_first_of("\x1b\x1a", i);
                    if (next == std::string_view::npos) return;
                    i = next;
                    b = static_cast<unsigned char>(bytes[i]);
                }
                if (b == 0x1A) clean_ = false;
                else if (b == 0x1B) state_ = State::escape;
                else if (b != '\r' && b != '\n' && b != '\t' && b != '\b' && b != 7) depends_ |= inherited_;
            } else if (state_ == State::escape) {
                clean_ = b == '[';
                state_ = State::parameters;
                count_ = 0;
                digits_ = 0;
                number_ = 0;
            } else if (b >= '0' && b <= '9') {
                number_ = number_ * 10 + (b - '0');
                clean_ = ++digits_ <= 3;
            } else if (b == ';' || b == 'm') {
                parameter();
                if (b == 'm') state_ = State::text;
            } else {
                clean_ = false;
            }
        }
    }
    // At the end: a sequence cut short is not clean.
    bool clean() const { return clean_ && state_ == State::text; }
    // The parts of the rendition (renditionParts) that glyphs were drawn in before the bytes set them.
    int dependsOn() const { return depends_; }
    // The parts the bytes have not set.
    int inherited() const { return inherited_; }

private:
    enum class State : std::uint8_t { text, escape, parameters };
    enum Part { foreground = 1, background = 2, bold = 4, blink = 8, reverse = 16, all = 31 };

    void parameter() {
        int p = number_;
        number_ = 0;
        digits_ = 0;
        if (++count_ > 16 || p == 38 || p == 48) clean_ = false;  // not carried out as it stands
        else if (p == 0) inherited_ = 0;
        else if (p == 1 || p == 22) inherited_ &= ~bold;
        else if (p == 5 || p == 25) inherited_ &= ~blink;
        else if (p == 7 || p == 27) inherited_ &= ~reverse;
        else if ((p >= 30 && p <= 37) || p == 39) inherited_ &= ~foreground;
        else if ((p >= 40 && p <= 47) || p == 49) inherited_ &= ~background;
    }

    State state_ = State::text;
    bool clean_ = true;
    int inherited_ = Part::all, depends_ = 0;
    int number_ = 0, digits_ = 0, count_ = 0;
};

// The interpreter, fed from a reader of its own up to the offsets asked for.
class Drawing {
public:
    Drawing(const NewsOpener& open, AnsiOptions options) : source_(open()), interpreter_(options) {}

    // Draws the bytes before `offset`.
    void drawTo(std::size_t offset, AnsiListener& listener) {
        while (interpreter_.offset() < offset && !interpreter_.ended()) {
            if (begin_ == end_ && !fill()) return;
            std::size_t n = std::min(end_ - begin_, offset - interpreter_.offset());
            feed(std::string_view(buffer_.data() + begin_, n), listener);
            begin_ += n;
        }
    }
    // Draws the rest and hands on the rows still open.
    void finish(AnsiListener& listener) {
        while (!interpreter_.ended() && (begin_ < end_ || fill())) {
            feed(std::string_view(buffer_.data() + begin_, end_ - begin_), listener);
            begin_ = end_;
        }
        finishHere(listener);
    }
    // Hands on the rows still open, as if the file ended here.
    void finishHere(AnsiListener& listener) { interpreter_.finish(listener); }
    // From here on, the bytes drawn are looked at (see TextAndColours).
    void watch() { watching_ = true; }
    const TextAndColours& watched() const { return watched_; }
    const AnsiInterpreter& interpreter() const { return interpreter_; }
    // The row a block that begins here begins on: the last row opened, the cursor's after a
    // line end, and the first one at the very start.
    std::int64_t rowHere() const { return interpreter_.offset() == 0 ? 0 : interpreter_.rowsStarted() - 1; }
    std::int64_t rows() const { return interpreter_.rowsStarted(); }

private:
    // The reads grow up to kReadSize: a drawing of the first bulletin reads little more than it.
    bool fill() {
        buffer_.resize(std::min(kReadSize, std::max(kFirstRead, 2 * buffer_.size())));
        begin_ = 0;
        end_ = source_->read(buffer_.data(), buffer_.size());
        return end_ > 0;
    }
    static constexpr std::size_t kFirstRead = 16 * 1024;
    void feed(std::string_view bytes, AnsiListener& listener) {
        if (watching_) watched_.add(bytes);
        interpreter_.feed(bytes, listener);
    }

    std::unique_ptr<ByteSource> source_;
    AnsiInterpreter interpreter_;
    std::vector<char> buffer_;
    std::size_t begin_ = 0, end_ = 0;
    bool watching_ = false;
    TextAndColours watched_;
};

// Notes the interpreter's state where the first bulletin begins, and watches the bytes after it.
void noteBulletinsBegin(Drawing& drawing, std::size_t offset, DrawnBulletins* found) {
    if (!found || found->begin >= 0) return;
    found->begin = static_cast<std::int64_t>(offset);
    found->freshThere = drawing.interpreter().offset() == offset && drawing.interpreter().atFreshRow();
    found->renditionThere = drawing.interpreter().renditionCode();
    drawing.watch();
}

void noteEnd(Drawing& drawing, std::int64_t end, DrawnBulletins* found) {
    if (!found) return;
    found->end = end;
    found->freshAtEnd = drawing.interpreter().atFreshRow() && !drawing.interpreter().ended();
    found->renditionAtEnd = drawing.interpreter().renditionCode();
    found->onlyTextAndColours = drawing.watched().clean();
    found->dependsOn = drawing.watched().dependsOn();
    found->inheritedAtEnd = drawing.watched().inherited();
}

// Hands the finished rows to their blocks. A block is begun when its first row comes (the first
// block takes the rows above its own too), so that the block before it has all its rows; until
// then it waits with its words.
class BlockRows : public AnsiListener {
public:
    explicit BlockRows(NewsBlockListener& listener) : listener_(listener) {}

    void add(std::int64_t firstRow, std::optional<WebBulletin> bulletin, bool aboveTheBulletins) {
        waiting_.push_back({firstRow, std::move(bulletin), aboveTheBulletins});
    }
    void finishedRow(std::int64_t row, AnsiRow cells) override {
        while (!waiting_.empty() && (begun_ == 0 || waiting_.front().firstRow <= row)) beginNext();
        if (begun_ > 0) listener_.row(cells);
    }
    // After the last row: a block that begins below the rows drawn is left out, and those after it.
    void finish(std::int64_t rows) {
        while (!waiting_.empty() && (begun_ == 0 || waiting_.front().firstRow < rows)) beginNext();
        if (begun_ > 0) listener_.blockEnds();
    }

private:
    struct Block {
        std::int64_t firstRow;
        std::optional<WebBulletin> bulletin;  // none: the head above the bulletins, or the text after them
        bool aboveTheBulletins;
    };

    void beginNext() {
        if (begun_++ > 0) listener_.blockEnds();
        Block block = std::move(waiting_.front());
        waiting_.pop_front();
        if (block.bulletin) listener_.bulletinBegins(*block.bulletin);
        else listener_.handMadeTextBegins(block.aboveTheBulletins);
    }

    NewsBlockListener& listener_;
    std::deque<Block> waiting_;
    std::size_t begun_ = 0;
};

}  // namespace

int renditionParts(int parts) {
    return (parts & 1 ? 0x7 : 0) | (parts & 2 ? 0x38 : 0) | (parts & 4 ? 0x40 : 0) | (parts & 8 ? 0x80 : 0) |
           (parts & 16 ? 0x100 : 0);
}

std::string bodyText(std::string_view lines) {
    std::string text;
    text.reserve(lines.size());
    BodyText body;
    body.add(lines, text);
    body.end(text);
    return text;
}

NewsOpener openerOf(std::string_view ansi) {
    return [ansi] { return std::unique_ptr<ByteSource>(std::make_unique<MemoryBytes>(ansi)); };
}

namespace {

void drawBlocks(const NewsOpener& open, AnsiOptions options, NewsTop top, NewsBlockListener& listener,
                DrawnBulletins* found, bool firstBulletinOnly) {
    auto scanned = open();
    LineReader lines(*scanned);
    BulletinScanner scanner(lines, top);
    RangeReader again(open);
    BulletinWords words(again, false);
    Drawing drawing(open, options);
    BlockRows blocks(listener);
    bool firstStep = true;
    int bulletins = 0;
    for (;;) {
        auto step = scanner.next();
        if (firstStep && scanner.headLength() > 0) blocks.add(0, std::nullopt, true);
        firstStep = false;
        if (step == BulletinScanner::Step::bulletin) {
            if (firstBulletinOnly && bulletins == 1) {
                // The head and the first bulletin, up to where the second begins.
                auto end = scanner.bulletin().offset;
                drawing.drawTo(end, blocks);
                noteEnd(drawing, static_cast<std::int64_t>(end), found);
                drawing.finishHere(blocks);
                blocks.finish(drawing.rows());
                return;
            }
            words.begin(scanner.bulletin().subject);
        } else if (step == BulletinScanner::Step::bodyLine) {
            words.bodyLine(scanner.bodyLine());
        } else if (step == BulletinScanner::Step::footer) {
            auto web = words.bulletin(scanner.bulletin());
            drawing.drawTo(scanner.bulletin().offset, blocks);
            noteBulletinsBegin(drawing, scanner.bulletin().offset, found);
            blocks.add(drawing.rowHere(), std::move(web), false);
            ++bulletins;
        } else {
            if (firstBulletinOnly) {
                found->end = -1;  // no second bulletin
                return;
            }
            std::size_t rest = step == BulletinScanner::Step::unclosed ? scanner.bulletin().offset : scanner.restOffset();
            if (rest < lines.linesEnd() && rest >= scanner.headLength()) {
                drawing.drawTo(rest, blocks);
                blocks.add(drawing.rowHere(), std::nullopt, false);
            }
            drawing.finish(blocks);
            noteEnd(drawing, static_cast<std::int64_t>(drawing.interpreter().offset()), found);
            blocks.finish(drawing.rows());
            return;
        }
    }
}

}  // namespace

void drawNewsBlocks(const NewsOpener& open, AnsiOptions options, NewsTop top, NewsBlockListener& listener,
                    DrawnBulletins* found) {
    drawBlocks(open, options, top, listener, found, false);
}

void drawFirstBulletin(const NewsOpener& open, AnsiOptions options, NewsTop top, NewsBlockListener& listener,
                       DrawnBulletins& found) {
    drawBlocks(open, options, top, listener, &found, true);
}

void drawNewsBlocks(std::string_view ansi, AnsiOptions options, NewsTop top, NewsBlockListener& listener) {
    drawNewsBlocks(openerOf(ansi), options, top, listener);
}

void forEachBulletin(const NewsOpener& open, NewsTop top, int most, const std::function<void(const WebBulletin&)>& each) {
    if (most == 0) return;
    auto scanned = open();
    LineReader lines(*scanned);
    BulletinScanner scanner(lines, top);
    RangeReader again(open);
    BulletinWords words(again, true);
    int told = 0;
    for (;;) {
        auto step = scanner.next();
        if (step == BulletinScanner::Step::bulletin) {
            words.begin(scanner.bulletin().subject);
        } else if (step == BulletinScanner::Step::bodyLine) {
            words.bodyLine(scanner.bodyLine());
        } else if (step == BulletinScanner::Step::footer) {
            each(words.bulletin(scanner.bulletin()));
            if (++told == most) return;
        } else {
            return;
        }
    }
}

namespace {

// The news from `base` on, as if it began there.
class NewsFrom : public ByteSource {
public:
    NewsFrom(std::unique_ptr<ByteSource> news, std::size_t base) : news_(std::move(news)), base_(base) { seek(0); }
    std::size_t read(char* buffer, std::size_t count) override { return news_->read(buffer, count); }
    void seek(std::int64_t offset) override { news_->seek(static_cast<std::int64_t>(base_) + offset); }

private:
    std::unique_ptr<ByteSource> news_;
    std::size_t base_;
};

}  // namespace

int countDigest(const NewsOpener& open, std::size_t from, std::size_t to, std::uint64_t digest) {
    NewsOpener openFrom = [&]() -> std::unique_ptr<ByteSource> { return std::make_unique<NewsFrom>(open(), from); };
    auto scanned = openFrom();
    LineReader lines(*scanned);
    BulletinScanner scanner(lines, NewsTop::bulletins);
    RangeReader again(openFrom);
    BulletinWords words(again, false);
    int found = 0;
    for (;;) {
        auto step = scanner.next();
        if (step == BulletinScanner::Step::bulletin) {
            if (from + scanner.bulletin().offset >= to) return found;
            words.begin(scanner.bulletin().subject);
        } else if (step == BulletinScanner::Step::bodyLine) {
            words.bodyLine(scanner.bodyLine());
        } else if (step == BulletinScanner::Step::footer) {
            if (words.bulletin(scanner.bulletin()).digest == digest) ++found;
        } else {
            return found;
        }
    }
}

void forEachBulletin(std::string_view ansi, NewsTop top, int most, const std::function<void(const WebBulletin&)>& each) {
    forEachBulletin(openerOf(ansi), top, most, each);
}

}  // namespace dezidu
