// Console output on the screen memory, by the rules of the PC text console:
// printing wraps at column 80, a line end on row 25 scrolls, and output that ends in the
// bottom-right cell holds its move (and scroll) back until more output comes.
#pragma once

#include <cstdint>
#include <string_view>

#include "platform/machine/screen_memory.hpp"

namespace dezidu {

class FrontEnd;

class Console {
public:
    explicit Console(ScreenMemory& screen) : screen_(screen) {}

    // Foreground 0-31 (16-31 blink), background 0-15 (low three bits used); else error 5.
    void setColour(int foreground, int background);
    void setForeground(int foreground);
    std::uint8_t attribute() const { return attr_; }

    // Every cell blank in the current colours; the cursor to row 1, column 1.
    void clearScreen();

    // Row 1-25, column 1-80; else error 5.
    void locate(int row, int col);
    void showCursor(bool visible) { cursorVisible_ = visible; }
    bool cursorVisible() const { return cursorVisible_; }
    // Where the next character goes.
    ScreenPos cursor() const;
    int scrollCount() const { return scrolls_; }  // rows scrolled off so far
    // True while output that ended in the bottom-right cell holds back its move to the next row.
    bool moveHeld() const { return pendingMove_; }
    ScreenMemory& screen() { return screen_; }
    const ScreenMemory& screen() const { return screen_; }

    // Writes `text` at the cursor in the current colours; each byte is shown as its glyph.
    void print(std::string_view text);
    // Cursor to column 1 of the next row; on row 25 the screen scrolls up one row.
    void lineEnd();
    void printLine(std::string_view text) {
        print(text);
        lineEnd();
    }

private:
    void settlePendingMove();
    void putChar(std::uint8_t ch);

    ScreenMemory& screen_;
    std::uint8_t attr_ = 7;
    ScreenPos pos_;
    bool pendingMove_ = false;  // output ended in the bottom-right cell
    bool cursorVisible_ = true;
    int scrolls_ = 0;
};

// Shows the console's screen and cursor on the front end as they are now: the step before
// every wait, so that the operator sees what the program has written.
void presentScreen(FrontEnd& frontEnd, const Console& console);

}  // namespace dezidu
