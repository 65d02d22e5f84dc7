/*
 * Turns a stream of terminal output bytes into a grid of cells, with rows and columns counted from
 * 1. Each byte either continues an escape sequence or UTF-8 character held in pending_, which may
 * span several calls of feed, or goes straight to control or print. Completed sequences pass
 * through escape and controlSequence, which move the cursor, shift or erase cells and change the
 * pen that print stamps on later cells. Cursor, pen, scroll region and pending wrap carry over
 * from byte to byte, so order matters. Input that is not understood is recorded in problems_ for
 * the tests to check.
 */
#include "platform/terminal/terminal_emulator.hpp"

#include <algorithm>

namespace dezidu::testing {

namespace {

// The DEC line-drawing set (the characters 0x5F-0x7E and '+', ',', '-', '.', '0').
char32_t lineDrawing(char32_t ch) {
    switch (ch) {
    case 'j': return U'\u2518'; case 'k': return U'\u2510'; case 'l': return U'\u250C'; case 'm': return U'\u2514';
    case 'n': return U'\u253C'; case 'q': return U'\u2500'; case 't': return U'\u251C'; case 'u': return U'\u2524';
    case 'v': return U'\u2534'; case 'w': return U'\u252C'; case 'x': return U'\u2502'; case 'a': return U'\u2592';
    case '0': return U'\u2588'; case 'f': return U'\u00B0'; case 'g': return U'\u00B1'; case '~': return U'\u00B7';
    case 'y': return U'\u2264'; case 'z': return U'\u2265'; case '{': return U'\u03C0'; case '}': return U'\u00A3';
    case '`': return U'\u25C6'; case ',': return U'\u2190'; case '+': return U'\u2192'; case '-': return U'\u2191';
    case '.': return U'\u2193'; case '|': return U'\u2260';
    default: return ch;
    }
}

// A parameter left out becomes -1, so it can be told from a written 0: "5;" gives 5 and -1, and
// empty text gives a single -1. The result therefore has at least one value.
std::vector<int> numbers(std::string_view parameters) {
    std::vector<int> values;
    int value = -1;
    for (char c : parameters) {
        if (c >= '0' && c <= '9') {
            value = (value < 0 ? 0 : value * 10) + (c - '0');
        } else if (c == ';') {
            values.push_back(value);
            value = -1;
        }
    }
    values.push_back(value);
    return values;
}

// A written 0 counts as left out too, as cursor movements expect: both "ESC[A" and "ESC[0A" move
// one row.
int first(const std::vector<int>& values, int otherwise) {
    return values.empty() || values[0] <= 0 ? otherwise : values[0];
}

}  // namespace

TerminalEmulator::TerminalEmulator(int rows, int cols, EmulatorTraits traits)
    : rows_(rows), cols_(cols), traits_(traits), cells_(static_cast<std::size_t>(rows * cols)), bottom_(rows) {}

void TerminalEmulator::problem(const std::string& text) {
    // The size is checked before adding, so a long run of errors stops growing soon after 2000
    // characters.
    if (problems_.size() < 2000) problems_ += text + "\n";
}

void TerminalEmulator::feed(std::string_view bytes) {
    for (char c : bytes) {
        auto byte = static_cast<unsigned char>(c);
        if (!pending_.empty() && pending_[0] == '\x1b') {
            pending_ += c;
            bool complete = false;
            if (pending_.size() >= 2) {
                char kind = pending_[1];
                // The bracket itself lies in the range of final bytes, so without the size check
                // every control sequence would end right after it.
                if (kind == '[') complete = pending_.size() > 2 && byte >= 0x40 && byte <= 0x7E;
                else if (kind == '(' || kind == ')') complete = pending_.size() == 3;
                else complete = true;
            }
            if (complete) {
                std::string sequence = std::move(pending_);
                pending_.clear();
                escape(sequence);
            }
            continue;
        }
        if (!pending_.empty()) {  // the rest of a UTF-8 character
            pending_ += c;
            auto lead = static_cast<unsigned char>(pending_[0]);
            // The lead byte gives the length, and its remaining bits start the value: E2 96 91
            // begins with 2, becomes 0x96 and then 0x2591.
            std::size_t length = lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : 2;
            if (pending_.size() < length) continue;
            char32_t ch = lead & (length == 2 ? 0x1F : length == 3 ? 0x0F : 0x07);
            for (std::size_t i = 1; i < length; ++i) ch = (ch << 6) | (static_cast<unsigned char>(pending_[i]) & 0x3F);
            pending_.clear();
            print(ch);
            continue;
        }
        if (byte == 0x1b) {
            pending_ = "\x1b";
        } else if (byte < 0x20 || byte == 0x7F) {
            // Any control byte breaks the link to the last character, so a repeat sequence after
            // it is reported.
            lastPrinted_ = 0;
            control(byte);
        } else if (byte >= 0x80) {
            if (traits_.utf8 && byte >= 0xC0) pending_ = std::string(1, c);
            else problem("byte " + std::to_string(byte) + " outside UTF-8 or ASCII");
        } else {
            print(byte);
        }
    }
}

void TerminalEmulator::print(char32_t ch) {
    // Kept as it came, before the line-drawing translation, because a repeat goes through print
    // again: a stored q becomes a line each time.
    lastPrinted_ = ch;
    bool lines = shifted_ ? g1Lines_ : g0Lines_;
    if (lines && ch < 0x80) ch = lineDrawing(ch);
    // The wrap is carried out only when another character arrives, so filling the bottom right
    // cell does not scroll by itself.
    if (pendingWrap_) {
        pendingWrap_ = false;
        col_ = 1;
        index();
    }
    EmulatedCell shown = pen_;
    shown.glyph = ch;
    cell(row_, col_) = shown;
    if (col_ < cols_) {
        ++col_;
    } else if (traits_.eatsNewlineAtMargin) {
        pendingWrap_ = true;
    } else {
        col_ = 1;
        index();
    }
}

void TerminalEmulator::control(unsigned char byte) {
    switch (byte) {
    case '\r': col_ = 1; pendingWrap_ = false; break;
    case '\n':
        if (traits_.lineFeedReturns) col_ = 1;
        index();
        pendingWrap_ = false;
        break;
    case '\b': if (col_ > 1) --col_; pendingWrap_ = false; break;
    case 0x0E: shifted_ = true; break;
    case 0x0F: shifted_ = false; break;
    case 0x07: break;
    default: problem("control byte " + std::to_string(byte));
    }
}

void TerminalEmulator::escape(std::string_view sequence) {
    if (sequence.size() > 2 && sequence[1] == '[') {
        // Cuts off the escape, the bracket and the final byte: "ESC[12;3H" leaves "12;3" and H.
        controlSequence(sequence.substr(2, sequence.size() - 3), sequence.back());
        // Only a graphic character right before it can be repeated.
        if (sequence.back() != 'b') lastPrinted_ = 0;
        return;
    }
    lastPrinted_ = 0;
    if (sequence.size() == 3 && (sequence[1] == '(' || sequence[1] == ')')) {
        // The parenthesis picks which of the two sets is assigned; the shift bytes 0x0E and 0x0F
        // later decide which one print uses.
        bool lines = sequence[2] == '0';
        if (!lines && sequence[2] != 'B') problem("character set " + std::string(sequence.substr(1)));
        (sequence[1] == '(' ? g0Lines_ : g1Lines_) = lines;
        return;
    }
    switch (sequence[1]) {
    case 'M': reverseIndex(); pendingWrap_ = false; return;
    case 'D': index(); pendingWrap_ = false; return;
    case '=': case '>': return;  // keypad modes
    default: problem("escape " + std::string(sequence.substr(1)));
    }
}

void TerminalEmulator::controlSequence(std::string_view parameters, char final) {
    bool isPrivate = !parameters.empty() && (parameters[0] == '?' || parameters[0] == '>');
    auto values = numbers(isPrivate ? parameters.substr(1) : parameters);
    int n = first(values, 1);
    auto clampRow = [&](int row) { return std::clamp(row, 1, rows_); };
    auto clampCol = [&](int col) { return std::clamp(col, 1, cols_); };
    if (isPrivate) {
        if (final != 'h' && final != 'l') problem("private sequence " + std::string(parameters) + final);
        return;  // cursor visibility, the alternate screen, cursor keys: nothing a cell shows
    }
    // A colour change between the last column and the next character must keep the waiting wrap;
    // the other sequences handled below cancel it.
    if (final != 'm') pendingWrap_ = false;
    switch (final) {
    case 'H': case 'f':
        row_ = clampRow(first(values, 1));
        col_ = clampCol(values.size() > 1 && values[1] > 0 ? values[1] : 1);
        break;
    case 'G': col_ = clampCol(n); break;
    case 'd': row_ = clampRow(n); break;
    case 'C': col_ = clampCol(col_ + n); break;
    case 'D': col_ = clampCol(col_ - n); break;
    // Moving up stops at the region's top unless the cursor started above it: with region 3 to 24,
    // ten rows up from row 5 ends on row 3. Moving down mirrors this.
    case 'A': row_ = std::max(row_ >= top_ ? top_ : 1, row_ - n); break;
    case 'B': row_ = std::min(row_ <= bottom_ ? bottom_ : rows_, row_ + n); break;
    case 'K': {
        int mode = values.empty() || values[0] < 0 ? 0 : values[0];
        if (mode == 0) eraseCells(row_, col_, cols_);
        else if (mode == 1) eraseCells(row_, 1, col_);
        else eraseCells(row_, 1, cols_);
        break;
    }
    case 'J': {
        int mode = values.empty() || values[0] < 0 ? 0 : values[0];
        if (mode == 0) {
            eraseCells(row_, col_, cols_);
            for (int row = row_ + 1; row <= rows_; ++row) eraseCells(row, 1, cols_);
        } else if (mode == 2) {
            for (int row = 1; row <= rows_; ++row) eraseCells(row, 1, cols_);
        } else {
            problem("erase in display " + std::to_string(mode));
        }
        break;
    }
    case 'b':  // the last graphic character again
        // The description's repeat is for a character of one byte.
        if (!lastPrinted_ || lastPrinted_ >= 0x80) problem("repeat without a character of one byte");
        for (int i = 0; i < n && lastPrinted_; ++i) print(lastPrinted_);
        break;
    case 'X': eraseCells(row_, col_, std::min(cols_, col_ + n - 1)); break;
    case '@':
        // Goes from right to left so that each source cell is read before it is overwritten. With
        // n = 2 at column 5, column 7 takes the old column 5, and columns 5 and 6 become blank.
        for (int col = cols_; col >= col_; --col) cell(row_, col) = col - n >= col_ ? cell(row_, col - n) : blank();
        break;
    case 'P':
        // The mirror image, from left to right; everything up to the last column moves, including
        // a frame standing there.
        for (int col = col_; col <= cols_; ++col) cell(row_, col) = col + n <= cols_ ? cell(row_, col + n) : blank();
        break;
    case 'L': if (row_ >= top_ && row_ <= bottom_) scrollDown(row_, bottom_, n); break;
    case 'M': if (row_ >= top_ && row_ <= bottom_) scrollUp(row_, bottom_, n); break;
    case 'S': scrollUp(top_, bottom_, n); break;
    case 'T': scrollDown(top_, bottom_, n); break;
    case 'r':
        top_ = clampRow(first(values, 1));
        bottom_ = values.size() > 1 && values[1] > 0 ? clampRow(values[1]) : rows_;
        // A region needs at least two rows; otherwise it is reported and the whole screen becomes
        // the region again.
        if (top_ >= bottom_) problem("scroll region " + std::string(parameters)), top_ = 1, bottom_ = rows_;
        row_ = col_ = 1;
        break;
    case 'm': rendition(values); break;
    case 'h': case 'l':
        // Only modes that change no cell may come: insert mode (4) would.
        if (first(values, 0) == 4) problem("insert mode");
        break;
    case 't': break;  // window operations
    default: problem("control sequence " + std::string(parameters) + final);
    }
}

void TerminalEmulator::rendition(const std::vector<int>& params) {
    for (std::size_t i = 0; i < params.size(); ++i) {
        // An omitted parameter counts as 0, so a bare "ESC[m" resets the pen.
        int p = params[i] < 0 ? 0 : params[i];
        if (p == 0) pen_ = EmulatedCell{};
        else if (p == 1) pen_.bold = true;
        else if (p == 5) pen_.blink = true;
        else if (p == 7) pen_.reverse = true;
        else if (p == 22) pen_.bold = false;
        else if (p == 25) pen_.blink = false;
        else if (p == 27) pen_.reverse = false;
        else if (p >= 30 && p <= 37) pen_.fg = p - 30;
        else if (p == 39) pen_.fg = -1;
        else if (p >= 40 && p <= 47) pen_.bg = p - 40;
        else if (p == 49) pen_.bg = -1;
        else if (p >= 90 && p <= 97) pen_.fg = p - 90 + 8;
        else if (p >= 100 && p <= 107) pen_.bg = p - 100 + 8;
        else if ((p == 38 || p == 48) && i + 2 < params.size() && params[i + 1] == 5) {
            (p == 38 ? pen_.fg : pen_.bg) = params[i + 2];
            // Skips the 5 and the colour number; otherwise the 5 of "38;5;12" would be read again
            // as blink.
            i += 2;
        } else {
            problem("rendition " + std::to_string(p));
        }
    }
}

// Rows scroll only when the cursor is on the region's bottom row. Below the region it moves down
// to the screen's last row and then stays.
void TerminalEmulator::index() {
    if (row_ == bottom_) {
        scrollUp(top_, bottom_, 1);
        
    } else if (row_ < rows_) {
        ++row_;
    }
}

void TerminalEmulator::reverseIndex() {
    if (row_ == top_) {
        scrollDown(top_, bottom_, 1);
        
    } else if (row_ > 1) {
        --row_;
    }
}

void TerminalEmulator::scrollUp(int top, int bottom, int count) {
    // Counts calls, not rows: a scroll by three rows is one move.
    ++rowMoves_;
    // Top to bottom, so each row is copied before it is itself replaced; rows with no source
    // inside the region become blank.
    for (int row = top; row <= bottom; ++row)
        for (int col = 1; col <= cols_; ++col) cell(row, col) = row + count <= bottom ? cell(row + count, col) : blank();
}

void TerminalEmulator::scrollDown(int top, int bottom, int count) {
    ++rowMoves_;
    // Bottom to top, for the same reason in the other direction.
    for (int row = bottom; row >= top; --row)
        for (int col = 1; col <= cols_; ++col) cell(row, col) = row - count >= top ? cell(row - count, col) : blank();
}

void TerminalEmulator::eraseCells(int row, int from, int to) {
    for (int col = from; col <= to; ++col) cell(row, col) = blank();
}

// An erased cell: in the current background where the terminal erases so, else in the defaults.
EmulatedCell TerminalEmulator::blank() const {
    EmulatedCell erased;
    // Only the background is taken over; bold, blink and reverse of the pen never reach an erased
    // cell.
    if (traits_.backgroundColourErase) erased.bg = pen_.bg;
    return erased;
}

}  // namespace dezidu::testing
