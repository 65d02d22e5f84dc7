// PC console output rules on the screen memory.
#include "platform/machine/console.hpp"

#include "platform/base/platform_error.hpp"
#include "platform/machine/front_end.hpp"

namespace dezidu {

void Console::setColour(int foreground, int background) {
    if (foreground < 0 || foreground > 31 || background < 0 || background > 15)
        throw PlatformError(err::illegalFunctionCall, "colour out of range");
    attr_ = makeAttr(foreground & 15, background & 7, foreground >= 16);
}

void Console::setForeground(int foreground) {
    if (foreground < 0 || foreground > 31) throw PlatformError(err::illegalFunctionCall, "colour out of range");
    // Bits 4-6, the background, are kept: attribute 0x17 with foreground 20 becomes 0x94, blink
    // included.
    attr_ = static_cast<std::uint8_t>((attr_ & 0x70) | (foreground & 15) | (foreground >= 16 ? 0x80 : 0));
}

void Console::clearScreen() {
    for (int row = 1; row <= kScreenRows; ++row)
        for (int col = 1; col <= kScreenCols; ++col) screen_.setCell(row, col, {' ', attr_});
    pos_ = {1, 1};
    // A move still held would scroll the fresh screen at the next character.
    pendingMove_ = false;
}

void Console::locate(int row, int col) {
    if (!ScreenMemory::onScreen(row, col)) throw PlatformError(err::illegalFunctionCall, "cursor out of range");
    pos_ = {row, col};
    pendingMove_ = false;
}

ScreenPos Console::cursor() const { return pos_; }

void Console::settlePendingMove() {
    if (!pendingMove_) return;
    // Settling happens at most once per held move; the cursor then starts the blank bottom row.
    pendingMove_ = false;
    screen_.scrollUp(attr_);
    ++scrolls_;
    pos_ = {kScreenRows, 1};
}

void Console::putChar(std::uint8_t ch) {
    settlePendingMove();
    screen_.setCell(pos_.row, pos_.col, {ch, attr_});
    if (pos_.col < kScreenCols) {
        ++pos_.col;
    } else if (pos_.row < kScreenRows) {
        pos_ = {pos_.row + 1, 1};
    } else {
        // The cursor stays on the last cell and nothing scrolls yet, so a full screen keeps its
        // top row until more is written.
        pendingMove_ = true;
    }
}

void Console::print(std::string_view text) {
    int room = kScreenCols - pos_.col + 1;
    bool fitsInRow = text.size() <= static_cast<std::size_t>(kScreenCols);
    // Text that fits in a row is not split: at column 75 there is room for 6, so 10 characters
    // start on the next row, while 81 wrap where they stand. With a move held, the first putChar
    // makes it; a line end here would scroll a second time.
    if (!pendingMove_ && static_cast<int>(text.size()) > room && fitsInRow) lineEnd();
    for (char ch : text) putChar(static_cast<std::uint8_t>(ch));
}

void Console::lineEnd() {
    // A held move counts as a row of its own: a line end after it scrolls twice and leaves an
    // empty row.
    settlePendingMove();
    if (pos_.row < kScreenRows) {
        pos_ = {pos_.row + 1, 1};
        return;
    }
    screen_.scrollUp(attr_);
    ++scrolls_;
    pos_ = {kScreenRows, 1};
}

void presentScreen(FrontEnd& frontEnd, const Console& console) {
    frontEnd.present(console.screen(), {console.cursor(), console.cursorVisible()});
}

}  // namespace dezidu
