#include "door/door_pages.hpp"

#include <algorithm>
#include <cstring>
#include <deque>
#include <optional>
#include <string>
#include <vector>

#include "platform/files/file_reader.hpp"

namespace dezidu {

namespace {

constexpr int kColumns = 80;

enum class Answer { next, nonstop, stop, gone };

// The keys of one prompt, as the caller's terminal sends them.
class PromptKeys {
public:
    explicit PromptKeys(CallerLine& line) : line_(line) {}

    // Waits for the answer to a More prompt (any key, for the closing prompt).
    Answer answer(bool anyKey, LineClock::time_point until) {
        for (;;) {
            auto read = line_.readByte(until);
            if (read.got != CallerLine::Got::key) return Answer::gone;
            unsigned char key = read.byte;
            // A telnet Enter is CR LF or CR NUL: the second byte is no key of its own.
            bool afterCr = afterCr_;
            afterCr_ = key == '\r';
            if (afterCr && (key == '\n' || key == 0)) continue;
            if (key == 0x1b) {
                if (auto answer = escape(anyKey)) return *answer;
                continue;
            }
            if (anyKey) return Answer::next;
            switch (key) {
            case '\r': case '\n': case ' ': return Answer::next;
            case 'n': case 'N': return Answer::nonstop;
            case 'q': case 'Q': case 's': case 'S': return Answer::stop;
            default: break;  // no answer: the prompt stays
            }
        }
    }

private:
    // Esc alone stops; an arrow or function key (Esc [ ... or Esc O x) is no answer to a More
    // prompt, and any key to the closing one.
    std::optional<Answer> escape(bool anyKey) {
        auto soon = [] { return LineClock::now() + std::chrono::milliseconds(150); };
        auto next = line_.readByte(soon());
        if (next.got == CallerLine::Got::hungUp) return Answer::gone;
        if (next.got == CallerLine::Got::timedOut || (next.byte != '[' && next.byte != 'O'))
            return anyKey ? Answer::next : Answer::stop;
        bool csi = next.byte == '[';
        for (;;) {
            auto more = line_.readByte(soon());
            if (more.got == CallerLine::Got::hungUp) return Answer::gone;
            if (more.got == CallerLine::Got::timedOut || !csi || (more.byte >= 0x40 && more.byte <= 0x7e)) break;
        }
        if (anyKey) return Answer::next;
        return std::nullopt;
    }

    CallerLine& line_;
    bool afterCr_ = false;
};

// The rows a line takes, worked out as its bytes come, a piece at a time: the column of each byte,
// escape sequences (ESC [ parameters and a final byte; one without its final byte runs to the
// end of the line) taking none.
class RowsMeter {
public:
    void add(std::string_view bytes) {
        for (unsigned char byte : bytes) addByte(byte);
    }
    int rows() const { return widest_ / kColumns + 1; }

private:
    enum class State { text, escape, sequence };

    void addByte(unsigned char byte) {
        if (state_ == State::sequence) {
            if (byte >= 0x40 && byte <= 0x7e) state_ = State::text;
            return;
        }
        if (state_ == State::escape) {
            state_ = State::text;
            if (byte == '[') {
                state_ = State::sequence;
                return;
            }
        }
        if (byte == 0x1b) {
            state_ = State::escape;
            return;
        }
        if (byte == '\t') column_ = (column_ / 8 + 1) * 8;
        else if (byte == '\r') column_ = 0;
        else if (byte == '\b') column_ = std::max(0, column_ - 1);
        else if (byte >= 32) ++column_;
        widest_ = std::max(widest_, column_);
    }

    State state_ = State::text;
    int column_ = 0, widest_ = 0;
};

}  // namespace

// One showing: what has been sent, the page being filled, and the ends of the blocks not yet
// known to have gone out whole.
class DoorShowing::Showing {
public:
    Showing(CallerLine& line, const DoorPaging& paging) : line_(line), paging_(paging), keys_(line), piece_(kPiece) {}

    bool show(ByteSource& block) {
        if (ended_) return false;
        if (!showLines(block)) {
            ended_ = true;
            endShowing();
            return false;
        }
        ends_.push_back(handed_);
        settle();
        return true;
    }

    void finish() {
        if (ended_) return;
        ended_ = true;
        if (!flush()) return;
        resetColours();
        if (paging_.closingPrompt && !line_.hungUp()) prompt(kClosingPrompt, true);
    }

    std::size_t whole() const { return whole_; }

private:
    // The piece of a block read at a time, and the most of a page held before it is sent.
    static constexpr std::size_t kPiece = 64 * 1024;

    int pageRows() const { return std::max(1, paging_.screenRows - 1); }

    // The lines of the block, each placed on the page (a prompt before it when it does not fit)
    // and added to it. A line longer than the piece is measured first, then read again.
    bool showLines(ByteSource& block) {
        block.seek(0);
        std::size_t start = 0;  // of piece_[0] in the block
        std::size_t have = 0, at = 0;
        bool atEnd = false;
        for (;;) {
            auto* data = piece_.data();
            auto* lf = static_cast<char*>(std::memchr(data + at, '\n', have - at));
            if (lf || (atEnd && at < have)) {
                std::size_t next = lf ? static_cast<std::size_t>(lf - data) + 1 : have;
                std::string_view text(data + at, next - at);
                if (!place(rowsOfLine(text)) || !append(text)) return false;
                at = next;
                continue;
            }
            if (atEnd) return true;
            if (at > 0) {
                std::memmove(data, data + at, have - at);
                start += at;
                have -= at;
                at = 0;
            }
            if (have == piece_.size()) {
                auto next = showLongLine(block, start);
                if (!next) return false;
                block.seek(static_cast<std::int64_t>(*next));
                start = *next;
                have = 0;
                continue;
            }
            std::size_t n = block.read(data + have, piece_.size() - have);
            if (n == 0) atEnd = true;
            have += n;
        }
    }

    // The line from `start` that fills the whole piece: its rows worked out to its end, then its
    // bytes read again onto the page. Gives where the next line begins; none once the showing ends.
    std::optional<std::size_t> showLongLine(ByteSource& block, std::size_t start) {
        RowsMeter meter;
        std::size_t end = start;
        block.seek(static_cast<std::int64_t>(start));
        for (;;) {
            std::size_t n = block.read(piece_.data(), piece_.size());
            if (n == 0) break;
            std::string_view read(piece_.data(), n);
            auto lf = read.find('\n');
            meter.add(read.substr(0, lf == std::string_view::npos ? n : lf + 1));
            if (lf != std::string_view::npos) {
                end += lf + 1;
                break;
            }
            end += n;
        }
        if (!place(meter.rows())) return std::nullopt;
        block.seek(static_cast<std::int64_t>(start));
        for (std::size_t left = end - start; left > 0;) {
            std::size_t n = block.read(piece_.data(), std::min(left, piece_.size()));
            if (n == 0) break;
            if (!append({piece_.data(), n})) return std::nullopt;
            left -= n;
        }
        return end;
    }

    // Makes room on the page for a line of `rows`: when the page holds lines and this one does
    // not fit, the page goes out and the More prompt asks for the next. False when the showing ends.
    bool place(int rows) {
        if (!nonstop_ && used_ > 0 && used_ + rows > pageRows()) {
            if (!flush()) return false;
            switch (prompt(kMorePrompt, false)) {
            case Answer::next: break;
            case Answer::nonstop: nonstop_ = true; break;
            case Answer::stop: return false;
            case Answer::gone: return false;
            }
            used_ = 0;
        }
        used_ += rows;
        return true;
    }

    // Adds bytes to the page; a page that has grown large goes out at once. False when not all of
    // it went.
    bool append(std::string_view text) {
        page_.append(text);
        handed_ += text.size();
        return page_.size() < kPiece || flush();
    }

    // Sends the page so far; false when not all of it went.
    bool flush() {
        auto count = line_.send(page_, paging_.deadline);
        sent_ += count;
        bool whole = count == page_.size();
        page_.clear();
        settle();
        return whole;
    }

    // The blocks whose every byte has gone out.
    void settle() {
        while (!ends_.empty() && ends_.front() <= sent_) {
            ends_.pop_front();
            ++whole_;
        }
    }

    // Shows the prompt at the start of its row, waits for the answer and erases it.
    Answer prompt(std::string_view text, bool anyKey) {
        if (line_.send(text, paging_.deadline) != text.size()) return Answer::gone;
        auto until = std::min(paging_.deadline, LineClock::now() + paging_.idle);
        auto answer = keys_.answer(anyKey, until);
        if (!line_.hungUp()) {
            std::string erase = "\r" + std::string(text.size(), ' ') + "\r";
            if (line_.send(erase, soon()) != erase.size()) return Answer::gone;
        }
        return answer;
    }

    void endShowing() { resetColours(); }

    void resetColours() {
        if (paging_.ansi && !line_.hungUp()) line_.send(kColourReset, soon());
    }

    static LineClock::time_point soon() { return LineClock::now() + std::chrono::seconds(1); }

    CallerLine& line_;
    DoorPaging paging_;
    PromptKeys keys_;
    std::vector<char> piece_;
    std::deque<std::size_t> ends_;  // of the blocks handed on, in the bytes handed, not yet all sent
    std::size_t handed_ = 0, sent_ = 0, whole_ = 0;
    std::string page_;
    int used_ = 0;
    bool nonstop_ = false, ended_ = false;
};

int rowsOfLine(std::string_view line) {
    RowsMeter meter;
    meter.add(line);
    // A glyph in column 80 takes the cursor to the next row at once, as on callers' terminals.
    return meter.rows();
}

DoorShowing::DoorShowing(CallerLine& line, const DoorPaging& paging) : showing_(std::make_unique<Showing>(line, paging)) {}
DoorShowing::~DoorShowing() = default;
bool DoorShowing::show(ByteSource& block) { return showing_->show(block); }
void DoorShowing::finish() { showing_->finish(); }
std::size_t DoorShowing::whole() const { return showing_->whole(); }

}  // namespace dezidu
