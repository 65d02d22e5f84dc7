// The 4,000 bytes of the text screen.
#include "platform/machine/screen_memory.hpp"

#include <algorithm>

namespace dezidu {

namespace {
std::size_t offsetOf(int row, int col) {
    // Two bytes a cell, with rows and columns counted from 1: row 2, column 3 gives (80 + 2) * 2 =
    // 164. Callers check onScreen first, since a place outside would give an offset outside the
    // array.
    return static_cast<std::size_t>(((row - 1) * kScreenCols + (col - 1)) * 2);
}
}  // namespace

ScreenMemory::ScreenMemory() {
    for (std::size_t i = 0; i < bytes_.size(); i += 2) {
        bytes_[i] = ' ';
        bytes_[i + 1] = 7;
    }
}

Cell ScreenMemory::cell(int row, int col) const {
    // A place off the screen reads as a default cell, a blank with attribute 7.
    if (!onScreen(row, col)) return {};
    auto at = offsetOf(row, col);
    return {bytes_[at], bytes_[at + 1]};
}

void ScreenMemory::setCell(int row, int col, Cell c) {
    if (!onScreen(row, col)) return;
    auto at = offsetOf(row, col);
    bytes_[at] = c.ch;
    bytes_[at + 1] = c.attr;
}

void ScreenMemory::setAttr(int row, int col, std::uint8_t attr) {
    if (!onScreen(row, col)) return;
    bytes_[offsetOf(row, col) + 1] = attr;
}

void ScreenMemory::copyIn(std::size_t offset, std::string_view data) {
    // Must come before the subtraction below, which is unsigned and would wrap to a huge count.
    if (offset >= bytes_.size()) return;
    // With offset 3990 and 20 bytes of data, only the first 10 are copied.
    auto count = std::min(data.size(), bytes_.size() - offset);
    std::copy_n(data.begin(), count, bytes_.begin() + static_cast<std::ptrdiff_t>(offset));
}

std::string ScreenMemory::rowText(int row) const {
    std::string text(kScreenCols, ' ');
    for (int col = 1; col <= kScreenCols; ++col) text[col - 1] = static_cast<char>(cell(row, col).ch);
    return text;
}

void ScreenMemory::scrollUp(std::uint8_t attr) {
    constexpr std::size_t rowBytes = kScreenCols * 2;
    // The ranges overlap; a forward copy is right because the destination starts before the
    // source. Row 25 keeps its old content until the loop below blanks it.
    std::copy(bytes_.begin() + rowBytes, bytes_.end(), bytes_.begin());
    for (int col = 1; col <= kScreenCols; ++col) setCell(kScreenRows, col, {' ', attr});
}

}  // namespace dezidu
