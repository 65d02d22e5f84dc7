#include "door/door_pages.hpp"

#include <algorithm>
#include <optional>
#include <string>

namespace dezidu {

namespace {

constexpr int kColumns = 80;

// An escape sequence's length at `at` (ESC [ parameters and a final byte), 0 when there is none.
std::size_t sequenceLength(std::string_view line, std::size_t at) {
    if (line[at] != '\x1b' || at + 1 >= line.size() || line[at + 1] != '[') return 0;
    for (std::size_t i = at + 2; i < line.size(); ++i)
        if (line[i] >= 0x40 && line[i] <= 0x7e) return i - at + 1;
    return line.size() - at;
}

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

// One showing: what has been sent, and the page being filled.
class Showing {
public:
    Showing(CallerLine& line, const std::vector<std::string_view>& blocks, const DoorPaging& paging)
        : line_(line), blocks_(blocks), paging_(paging), keys_(line) {
        std::size_t end = 0;
        for (auto block : blocks_) ends_.push_back(end += block.size());
    }

    std::size_t run() {
        bool ended = false;
        for (auto block : blocks_) {
            if (!showBlock(block)) {
                ended = true;
                break;
            }
        }
        if (!ended && flush()) finish();
        std::size_t whole = 0;
        while (whole < ends_.size() && ends_[whole] <= sent_) ++whole;
        return whole;
    }

private:
    int pageRows() const { return std::max(1, paging_.screenRows - 1); }

    bool showBlock(std::string_view block) {
        std::size_t at = 0;
        while (at < block.size()) {
            auto end = block.find('\n', at);
            std::size_t next = end == std::string_view::npos ? block.size() : end + 1;
            auto text = block.substr(at, next - at);
            int rows = rowsOfLine(text);
            if (!nonstop_ && used_ > 0 && used_ + rows > pageRows()) {
                if (!flush()) return false;
                switch (prompt(kMorePrompt, false)) {
                case Answer::next: break;
                case Answer::nonstop: nonstop_ = true; break;
                case Answer::stop: endShowing(); return false;
                case Answer::gone: endShowing(); return false;
                }
                used_ = 0;
            }
            page_.append(text);
            used_ += rows;
            at = next;
        }
        return true;
    }

    // Sends the page so far; false when not all of it went.
    bool flush() {
        auto count = line_.send(page_, paging_.deadline);
        sent_ += count;
        bool whole = count == page_.size();
        page_.clear();
        return whole;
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

    void finish() {
        resetColours();
        if (paging_.closingPrompt && !line_.hungUp()) prompt(kClosingPrompt, true);
    }

    void endShowing() { resetColours(); }

    void resetColours() {
        if (paging_.ansi && !line_.hungUp()) line_.send(kColourReset, soon());
    }

    static LineClock::time_point soon() { return LineClock::now() + std::chrono::seconds(1); }

    CallerLine& line_;
    const std::vector<std::string_view>& blocks_;
    DoorPaging paging_;
    PromptKeys keys_;
    std::vector<std::size_t> ends_;
    std::size_t sent_ = 0;
    std::string page_;
    int used_ = 0;
    bool nonstop_ = false;
};

}  // namespace

int rowsOfLine(std::string_view line) {
    int column = 0, widest = 0;
    for (std::size_t i = 0; i < line.size();) {
        if (auto length = sequenceLength(line, i)) {
            i += length;
            continue;
        }
        unsigned char byte = static_cast<unsigned char>(line[i++]);
        if (byte == '\t') column = (column / 8 + 1) * 8;
        else if (byte == '\r') column = 0;
        else if (byte == '\b') column = std::max(0, column - 1);
        else if (byte >= 32) ++column;
        widest = std::max(widest, column);
    }
    // A glyph in column 80 takes the cursor to the next row at once, as on callers' terminals.
    return widest / kColumns + 1;
}

std::size_t showBlocks(CallerLine& line, const std::vector<std::string_view>& blocks, const DoorPaging& paging) {
    return Showing(line, blocks, paging).run();
}

}  // namespace dezidu
