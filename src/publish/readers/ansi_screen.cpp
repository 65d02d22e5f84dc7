#include "publish/readers/ansi_screen.hpp"

#include <algorithm>
#include <bit>
#include <climits>
#include <cstring>

#include "platform/files/files.hpp"
#include "platform/machine/pc_colours.hpp"
#include "publish/readers/byte_scan.hpp"

namespace dezidu {

namespace {

constexpr std::uint8_t kEscape = 27;
constexpr int kLargestNumber = 9999;  // a parameter is counted no higher

// The length of the SGR at the start of `bytes`, whole, when the interpreter understands it (at
// most 16 parameters, each one it knows), else 0.
std::size_t understoodRendition(std::string_view bytes) {
    constexpr std::uint64_t kKnown = [] {
        std::uint64_t known = 1u << 0 | 1u << 1 | 1u << 5 | 1u << 7 | 1u << 22 | 1u << 25 | 1u << 27 | 1ull << 39 | 1ull << 49;
        for (int p = 30; p <= 37; ++p) known |= 1ull << p | 1ull << (p + 10);
        return known;
    }();
    if (bytes.size() < 3 || bytes[1] != '[') return 0;
    int number = 0, count = 0;
    for (std::size_t i = 2; i < bytes.size(); ++i) {
        char c = bytes[i];
        if (c >= '0' && c <= '9') {
            number = std::min(kLargestNumber, number * 10 + (c - '0'));
            continue;
        }
        if (c != ';' && c != 'm') return 0;
        if (++count > 16 || number >= 64 || !(kKnown >> number & 1)) return 0;
        if (c == 'm') return i + 1;
        number = 0;
    }
    return 0;
}

// The first byte below 32 from `from` on, or `end`.
[[gnu::always_inline]] inline const char* firstControl(const char* begin, const char* from, const char* end) {
    return byte_scan::firstMarked(begin, from, end, [](byte_scan::Bytes bytes) { return bytes < 0x20; });
}

}  // namespace

AnsiInterpreter::AnsiInterpreter(AnsiOptions options) : options_(options) {}

bool AnsiInterpreter::feed(std::string_view bytes, AnsiListener& listener) {
    const char* at = bytes.data();
    const char* end = at + bytes.size();
    while (at < end && !ended_) {
        if (parse_ == Parse::text && !options_.cells && row_ == rows_ - 1) {
            at = passText(bytes.data(), at, end);
            if (at == end) break;
        }
        if (parse_ == Parse::text) {
            // Every byte from 32 up is a glyph: a run of them is drawn a row's part at a time.
            if (static_cast<unsigned char>(*at) >= 0x20) {
                // Coloured art changes colours glyph by glyph: a run of one is told at once.
                const char* run = at + 1 < end && static_cast<unsigned char>(at[1]) < 0x20 ? at + 1 : firstControl(bytes.data(), at + 1, end);
                auto length = static_cast<std::size_t>(run - at);
                if (!options_.cells && row_ < rows_ && length < static_cast<std::size_t>(kAnsiColumns - col_)) {
                    // Nothing to draw, and the run stays short of the last column: only the cursor moves.
                    if (row_ == rows_ - 1) lastRowDrawn_ = true;
                    col_ += static_cast<int>(length);
                    offset_ += length;
                } else {
                    glyphs(std::string_view(at, length), listener);
                }
                at = run;
                continue;
            }
            if (*at == kEscape && options_.sequences) {
                if (std::size_t length = repeatedRendition(std::string_view(at, static_cast<std::size_t>(end - at)))) {
                    offset_ += length;
                    at += length;
                    continue;
                }
                if (std::size_t length = wholeSequence(std::string_view(at, static_cast<std::size_t>(end - at)), listener)) {
                    at += length;
                    continue;
                }
            }
        }
        byte(static_cast<unsigned char>(*at), listener);
        if (!ended_) ++offset_;
        ++at;
    }
    return !ended_;
}

// Without cells and with the cursor in the last row opened, the text of most files moves the
// cursor alone: runs of glyphs short of column 80, CR, TAB, BS, the bell, LF (which opens the next
// row) and a repeated colour. Passes over them with the cursor in hand; gives the first byte that
// asks for more.
const char* AnsiInterpreter::passText(const char* begin, const char* at, const char* end) {
    const char* from = at;
    int col = col_;
    std::int64_t row = row_;
    int line = line_;
    bool drawn = lastRowDrawn_;
    std::int64_t lastRow = options_.mostRows > 0 ? options_.mostRows - 1 : INT64_MAX;
    while (at < end) {
        auto b = static_cast<unsigned char>(*at);
        if (b >= 0x20) {
            const char* run = at + 1 < end && static_cast<unsigned char>(at[1]) < 0x20 ? at + 1 : firstControl(begin, at + 1, end);
            if (col + (run - at) >= kAnsiColumns) break;
            col += static_cast<int>(run - at);
            drawn = true;
            at = run;
        } else if (b == kEscape && options_.sequences) {
            // Without cells the colours show nowhere: an SGR the interpreter understands is passed over.
            std::string_view rest(at, static_cast<std::size_t>(end - at));
            std::size_t length = repeatedRendition(rest);
            if (length == 0 && (length = understoodRendition(rest)) > 0) keepRendition(rest.substr(0, length));
            if (length == 0) break;
            at += length;
            // A divider's colour before each glyph: one glyph and the same colour again, and again.
            while (end - at > 1 && static_cast<unsigned char>(*at) >= 0x20 && at[1] == kEscape && col + 1 < kAnsiColumns) {
                std::size_t again = repeatedRendition(std::string_view(at + 1, static_cast<std::size_t>(end - at - 1)));
                if (again == 0) break;
                ++col;
                drawn = true;
                at += 1 + again;
            }
        } else if (b == '\r') {
            col = 0;
            ++at;
        } else if (b == '\n' && row < lastRow) {
            ++line;
            ++row;
            drawn = false;
            col = 0;
            ++at;
        } else if (b == '\t') {
            col = std::min(kAnsiColumns - 1, (col / 8 + 1) * 8);
            ++at;
        } else if (b == '\b' || b == 7) {
            col = b == 7 ? col : std::max(0, col - 1);
            ++at;
        } else {
            break;
        }
    }
    offset_ += static_cast<std::size_t>(at - from);
    col_ = col;
    line_ = line;
    lastRowDrawn_ = drawn;
    if (row != row_) {
        row_ = row;
        rows_ = row + 1;
        handedOn_ = std::max(handedOn_, rows_ - kAnsiScreenRows);
    }
    return at;
}

void AnsiInterpreter::glyphs(std::string_view run, AnsiListener& listener) {
    while (!run.empty()) {
        openRowsTo(row_, listener);
        std::size_t take = std::min(run.size(), static_cast<std::size_t>(kAnsiColumns - col_));
        if (options_.cells) {
            if (row_ != slotRow_) {
                slotRow_ = row_;
                slot_ = static_cast<std::size_t>(row_ % kAnsiScreenRows);
            }
            Cell* cells = screen_[slot_].data() + col_;
            for (std::size_t k = 0; k < take; ++k) cells[k] = {static_cast<std::uint8_t>(run[k]), attr_};
        }
        if (row_ == rows_ - 1) lastRowDrawn_ = true;
        col_ += static_cast<int>(take);
        offset_ += take;
        run.remove_prefix(take);
        if (col_ == kAnsiColumns) {
            listener.lastColumnGlyph(offset_ - 1, line_);
            moveToRow(row_ + 1, listener);
            col_ = 0;
        }
    }
}

void AnsiInterpreter::finish(AnsiListener& listener) {
    if (parse_ != Parse::text) endSequence(false, listener);
    if (rows_ > 0 && !lastRowDrawn_) --rows_;  // a line end at the end opens no row
    for (std::int64_t row = handedOn_; row < rows_ && options_.cells; ++row)
        listener.finishedRow(row, AnsiRow(screen_[static_cast<std::size_t>(row % kAnsiScreenRows)]));
    handedOn_ = std::max(handedOn_, rows_);
}

void AnsiInterpreter::byte(unsigned char b, AnsiListener& listener) {
    if (parse_ != Parse::text) return sequenceByte(b, listener);
    if (b == static_cast<unsigned char>(kEndOfFileMark)) {
        ended_ = true;
        return;
    }
    if (b == kEscape && options_.sequences) return startSequence();
    control(b, listener);
}

void AnsiInterpreter::control(unsigned char b, AnsiListener& listener) {
    switch (b) {
    case '\r': col_ = 0; return;
    case '\n':
        ++line_;
        moveToRow(row_ + 1, listener);
        col_ = 0;
        return;
    case '\t': col_ = std::min(kAnsiColumns - 1, (col_ / 8 + 1) * 8); return;
    case '\b': col_ = std::max(0, col_ - 1); return;
    case 7: return;  // the bell rings; nothing is drawn
    default: glyph(b, listener); return;
    }
}

void AnsiInterpreter::glyph(unsigned char b, AnsiListener& listener) {
    openRowsTo(row_, listener);
    if (options_.cells) at(row_, col_) = {b, attr_};
    if (row_ == rows_ - 1) lastRowDrawn_ = true;
    if (++col_ == kAnsiColumns) {
        listener.lastColumnGlyph(offset_, line_);
        moveToRow(row_ + 1, listener);
        col_ = 0;
    }
}

void AnsiInterpreter::startSequence() {
    parse_ = Parse::escape;
    sequenceStart_ = offset_;
    sequenceLength_ = 1;
    head_[0] = static_cast<char>(kEscape);
}

// The length of the last SGR when `bytes` begin with it again, else 0.
std::size_t AnsiInterpreter::repeatedRendition(std::string_view bytes) const {
    std::size_t length = lastRenditionLength_;
    if (length == 0 || bytes.size() < length) return 0;
    if (bytes.size() < sizeof lastRendition_) {
        char last[sizeof lastRendition_];
        std::memcpy(last, lastRendition_, sizeof last);
        for (std::size_t k = 0; k < length; ++k)
            if (bytes[k] != last[k]) return 0;
        return length;
    }
    std::uint64_t next[2];
    std::memcpy(next, bytes.data(), sizeof next);
    bool same = (((next[0] ^ lastRendition_[0]) & lastRenditionMask_[0]) | ((next[1] ^ lastRendition_[1]) & lastRenditionMask_[1])) == 0;
    return same ? length : 0;
}

void AnsiInterpreter::keepRendition(std::string_view sequence) {
    if (sequence.size() > sizeof lastRendition_) return;
    // The masks of the first n bytes of 16, as they lie in memory.
    static constexpr auto kMasks = [] {
        std::array<std::array<std::uint64_t, 2>, sizeof lastRendition_ + 1> masks{};
        for (std::size_t n = 0; n < masks.size(); ++n) {
            std::array<unsigned char, sizeof lastRendition_> bytes{};
            for (std::size_t k = 0; k < n; ++k) bytes[k] = 0xFF;
            masks[n] = std::bit_cast<std::array<std::uint64_t, 2>>(bytes);
        }
        return masks;
    }();
    char bytes[sizeof lastRendition_] = {};
    std::memcpy(bytes, sequence.data(), sequence.size());
    std::memcpy(lastRendition_, bytes, sizeof bytes);
    lastRenditionMask_[0] = kMasks[sequence.size()][0];
    lastRenditionMask_[1] = kMasks[sequence.size()][1];
    lastRenditionLength_ = sequence.size();
}

// A CSI of digits and ';' alone, whole in `bytes` (which start at its ESC), carried out at once as
// the bytes one at a time would. Gives its length; 0 leaves any other sequence to those.
std::size_t AnsiInterpreter::wholeSequence(std::string_view bytes, AnsiListener& listener) {
    if (bytes.size() < 3 || bytes[1] != '[') return 0;
    count_ = 0;
    number_ = -1;
    plain_ = true;
    std::size_t i = 2;
    for (; i < bytes.size(); ++i) {
        char c = bytes[i];
        if (c >= '0' && c <= '9') number_ = std::min(kLargestNumber, std::max(number_, 0) * 10 + (c - '0'));
        else if (c == ';') {
            addNumber();
            number_ = -1;
        } else break;
    }
    if (i == bytes.size() || bytes[i] < 0x40 || bytes[i] > 0x7E) return 0;
    addNumber();
    sequenceStart_ = offset_;
    sequenceLength_ = i + 1;
    std::memcpy(head_.data(), bytes.data(), std::min(sequenceLength_, kSequenceHead));
    offset_ += i;  // at its final byte while it is carried out
    bool understood = plain_ && carryOut(bytes[i], listener);
    endSequence(understood, listener);
    ++offset_;
    if (understood && bytes[i] == 'm') keepRendition(bytes.substr(0, sequenceLength_));
    return sequenceLength_;
}

// Reads one byte of an escape sequence: ESC, intermediate bytes and a final byte, or a CSI
// (ESC [ parameters, intermediates, final byte). A byte that cannot belong to the sequence ends
// it cut short and then counts on its own.
void AnsiInterpreter::sequenceByte(unsigned char b, AnsiListener& listener) {
    auto take = [&] {
        if (sequenceLength_ < kSequenceHead) head_[sequenceLength_] = static_cast<char>(b);
        ++sequenceLength_;
    };
    switch (parse_) {
    case Parse::escape:
    case Parse::escapeIntermediate:
        if (parse_ == Parse::escape && b == '[') {
            take();
            parse_ = Parse::csi;
            count_ = 0;
            number_ = -1;
            plain_ = true;
            return;
        }
        if (b >= 0x20 && b <= 0x2F) {
            take();
            parse_ = Parse::escapeIntermediate;
            return;
        }
        if (b >= 0x30 && b <= 0x7E) {
            take();
            return endSequence(false, listener);
        }
        break;
    case Parse::csi:
        if (b >= '0' && b <= '9') {
            take();
            number_ = std::min(kLargestNumber, (number_ < 0 ? 0 : number_) * 10 + (b - '0'));
            return;
        }
        if (b == ';') {
            take();
            addNumber();
            number_ = -1;
            return;
        }
        if (b >= 0x20 && b <= 0x3F) {
            take();
            plain_ = false;  // a private marker (?, <, =, >), ':' or an intermediate byte
            return;
        }
        if (b >= 0x40 && b <= 0x7E) {
            take();
            addNumber();
            return endSequence(plain_ && carryOut(static_cast<char>(b), listener), listener);
        }
        addNumber();
        break;
    case Parse::text: break;
    }
    // Cut short: the byte counts on its own.
    endSequence(false, listener);
    byte(b, listener);
}

void AnsiInterpreter::endSequence(bool understood, AnsiListener& listener) {
    parse_ = Parse::text;
    if (understood) return;
    listener.skippedSequence({sequenceStart_, sequenceLength_}, line_,
                             std::string_view(head_.data(), std::min(sequenceLength_, kSequenceHead)));
}

void AnsiInterpreter::addNumber() {
    if (count_ < numbers_.size()) numbers_[count_++] = number_;
    else plain_ = false;  // more than fit make the sequence one not understood
}

// False for a sequence that is not understood (or not all of it).
bool AnsiInterpreter::carryOut(char final, AnsiListener& listener) {
    int n = std::max(1, numbers_[0]);  // counts default to 1, and 0 means 1 too
    switch (final) {
    case 'm': return rendition();
    case 'A': moveToRow(row_ - n, listener); return true;
    case 'B': moveToRow(row_ + n, listener); return true;
    case 'C': col_ = std::min(kAnsiColumns - 1, col_ + n); return true;
    case 'D': col_ = std::max(0, col_ - n); return true;
    case 'H':
    case 'f': {
        int col = count_ > 1 ? std::max(1, numbers_[1]) : 1;
        moveToRow(screenTop() + n - 1, listener);
        col_ = std::min(kAnsiColumns, col) - 1;
        return true;
    }
    case 'J': return eraseDisplay(std::max(0, numbers_[0]), listener);
    case 'K': return eraseLine(std::max(0, numbers_[0]), listener);
    case 's':
        savedRow_ = row_ - screenTop();
        savedCol_ = col_;
        return true;
    case 'u':
        row_ = std::max<std::int64_t>(0, std::min(rows_ - 1, screenTop() + savedRow_));
        col_ = savedCol_;
        return true;
    default: return false;
    }
}

bool AnsiInterpreter::rendition() {
    lastRenditionLength_ = 0;
    bool understood = true;
    auto attribute = [this] {
        const auto& r = rendition_;
        int fg = kAnsiOrder[static_cast<std::size_t>(r.foreground)];
        int bg = kAnsiOrder[static_cast<std::size_t>(r.background)];
        bool fgBright = r.bold, bgBright = r.blink;  // bit 7: blink, or the bright background
        if (r.reverse) {
            std::swap(fg, bg);
            // With iCE colours a bright colour stays bright wherever it goes; without them the
            // intensity belongs to the foreground and blink to the cell.
            if (options_.iceColours) std::swap(fgBright, bgBright);
        }
        attr_ = static_cast<std::uint8_t>(fg | (fgBright ? 8 : 0) | (bg << 4) | (bgBright ? 0x80 : 0));
    };
    for (std::size_t i = 0; i < count_; ++i) {
        int p = std::max(0, numbers_[i]);
        if (p == 0) rendition_ = {};
        else if (p == 1) rendition_.bold = true;
        else if (p == 5) rendition_.blink = true;
        else if (p == 7) rendition_.reverse = true;
        else if (p == 22) rendition_.bold = false;
        else if (p == 25) rendition_.blink = false;
        else if (p == 27) rendition_.reverse = false;
        else if (p >= 30 && p <= 37) rendition_.foreground = p - 30;
        else if (p == 39) rendition_.foreground = 7;
        else if (p >= 40 && p <= 47) rendition_.background = p - 40;
        else if (p == 49) rendition_.background = 0;
        else if (p == 38 || p == 48) {
            understood = false;  // the numbers after it are its colour
            break;
        } else understood = false;  // the rest of the sequence still applies, as terminals do
    }
    attribute();
    return understood;
}

bool AnsiInterpreter::eraseDisplay(int mode, AnsiListener& listener) {
    if (mode > 2) return false;
    openRowsTo(row_, listener);
    std::int64_t top = screenTop(), bottom = rows_ - 1;
    if (mode == 2) {
        blank(top, 0, bottom, kAnsiColumns - 1);
        row_ = top;
        col_ = 0;
    } else if (mode == 0) {
        blank(row_, col_, std::min<std::int64_t>(bottom, row_ + kAnsiScreenRows - 1), kAnsiColumns - 1);
    } else {
        blank(std::min(top, row_), 0, row_, col_);
    }
    return true;
}

bool AnsiInterpreter::eraseLine(int mode, AnsiListener& listener) {
    if (mode > 2) return false;
    openRowsTo(row_, listener);
    if (mode == 0) blank(row_, col_, row_, kAnsiColumns - 1);
    else if (mode == 1) blank(row_, 0, row_, col_);
    else blank(row_, 0, row_, kAnsiColumns - 1);
    return true;
}

// Blanks in the current colours from (row1, col1) to (row2, col2), both included.
void AnsiInterpreter::blank(std::int64_t row1, int col1, std::int64_t row2, int col2) {
    Cell empty{' ', attr_};
    for (std::int64_t row = row1; row <= row2 && options_.cells; ++row) {
        int from = row == row1 ? col1 : 0, to = row == row2 ? col2 : kAnsiColumns - 1;
        for (int col = from; col <= to; ++col) at(row, col) = empty;
    }
    if (row2 == rows_ - 1) lastRowDrawn_ = true;
}

// A move lands at most one screen below what is drawn (and never below the most rows), and never
// above the screen's top.
void AnsiInterpreter::moveToRow(std::int64_t row, AnsiListener& listener) {
    std::int64_t lowest = rows_ + kAnsiScreenRows - 1;
    if (options_.mostRows > 0) lowest = std::min(lowest, options_.mostRows - 1);
    row_ = std::clamp<std::int64_t>(row, screenTop(), std::max(lowest, screenTop()));
    openRowsTo(row_, listener);
}

// Opens the rows up to `row`: the screen moves down with them, and the rows that leave its top
// are handed on.
void AnsiInterpreter::openRowsTo(std::int64_t row, AnsiListener& listener) {
    if (rows_ > row) return;
    if (!options_.cells) {
        rows_ = row + 1;
        handedOn_ = std::max(handedOn_, rows_ - kAnsiScreenRows);
        lastRowDrawn_ = false;
        return;
    }
    while (rows_ <= row) {
        auto& slot = screen_[static_cast<std::size_t>(rows_ % kAnsiScreenRows)];
        if (rows_ >= kAnsiScreenRows) {
            listener.finishedRow(rows_ - kAnsiScreenRows, AnsiRow(slot));
            handedOn_ = rows_ - kAnsiScreenRows + 1;
        }
        slot.fill(Cell{});
        ++rows_;
        lastRowDrawn_ = false;
    }
}

namespace {

// Keeps every row and every note: the whole picture in memory.
class PictureCollector : public AnsiListener {
public:
    explicit PictureCollector(AnsiPicture& picture) : picture_(picture) {}
    void finishedRow(std::int64_t, AnsiRow cells) override { picture_.cells.insert(picture_.cells.end(), cells.begin(), cells.end()); }
    void lastColumnGlyph(std::size_t offset, int) override { picture_.lastColumnGlyphs.push_back(offset); }
    void skippedSequence(const SkippedSequence& s, int, std::string_view) override { picture_.skipped.push_back(s); }

private:
    AnsiPicture& picture_;
};

}  // namespace

AnsiPicture drawAnsi(std::string_view bytes, AnsiOptions options) {
    options.mostRows = kAnsiMostRows;
    AnsiPicture picture;
    picture.iceColours = options.iceColours;
    PictureCollector collector(picture);
    AnsiInterpreter interpreter(options);
    interpreter.feed(bytes, collector);
    interpreter.finish(collector);
    picture.rows = static_cast<int>(picture.cells.size() / kAnsiColumns);
    picture.shownLength = interpreter.offset();
    return picture;
}

}  // namespace dezidu
