// A small terminal emulator for the renderer's tests: it takes the bytes a program writes and
// keeps the cells a user would see, as an xterm-like terminal (ECMA-48 and DEC sequences) shows
// them. Whether erasing fills with the current background, and whether the cursor waits at the
// last column, are set as the terminal's description says.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace dezidu::testing {

struct EmulatedCell {
    char32_t glyph = ' ';  // Unicode; the line-drawing set is shown as its Unicode glyphs
    int fg = -1;           // -1 the default colour, 0-15 the colours, more for the 256-colour set
    int bg = -1;
    bool bold = false;
    bool blink = false;
    bool reverse = false;
};

struct EmulatorTraits {
    bool backgroundColourErase = true;
    bool eatsNewlineAtMargin = true;  // the cursor waits at the last column instead of wrapping
    bool utf8 = true;
    bool lineFeedReturns = false;  // a line feed arrives as CR LF, as output processing makes it
};

class TerminalEmulator {
public:
    TerminalEmulator(int rows, int cols, EmulatorTraits traits);

    void feed(std::string_view bytes);

    const EmulatedCell& at(int row, int col) const { return cells_[(row - 1) * cols_ + col - 1]; }
    int cursorRow() const { return row_; }
    int cursorCol() const { return col_; }
    // Sequences and bytes it did not know, or that went past the screen ("" when none).
    const std::string& problems() const { return problems_; }
    // How many times the terminal itself moved rows: a scroll, or rows inserted or deleted.
    int rowMoves() const { return rowMoves_; }

private:
    void print(char32_t ch);
    void control(unsigned char byte);
    void escape(std::string_view sequence);
    void controlSequence(std::string_view parameters, char final);
    void rendition(const std::vector<int>& params);
    void index();
    void reverseIndex();
    void scrollUp(int top, int bottom, int count);
    void scrollDown(int top, int bottom, int count);
    void eraseCells(int row, int from, int to);
    EmulatedCell blank() const;
    EmulatedCell& cell(int row, int col) { return cells_[(row - 1) * cols_ + col - 1]; }
    void problem(const std::string& text);

    int rows_, cols_;
    EmulatorTraits traits_;
    std::vector<EmulatedCell> cells_;
    int row_ = 1, col_ = 1;
    bool pendingWrap_ = false;
    int top_ = 1, bottom_;
    EmulatedCell pen_;
    bool g0Lines_ = false, g1Lines_ = false, shifted_ = false;
    char32_t lastPrinted_ = 0;  // the last graphic character, as it came
    std::string pending_;  // an escape sequence or a UTF-8 character not yet complete
    std::string problems_;
    int rowMoves_ = 0;
};

}  // namespace dezidu::testing
