// The text screen: 25 rows of 80 cells, each a CP437 character byte and an attribute byte.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/machine/pc_colours.hpp"

namespace dezidu {

constexpr int kScreenRows = 25;
constexpr int kScreenCols = 80;
constexpr int kScreenCells = kScreenRows * kScreenCols;
constexpr int kScreenBytes = kScreenCells * 2;  // 4,000

// A place on the screen, counted from 1.
struct ScreenPos {
    int row = 1;
    int col = 1;
    friend bool operator==(ScreenPos, ScreenPos) = default;
};

struct Cell {
    std::uint8_t ch = ' ';
    std::uint8_t attr = 7;
    friend bool operator==(Cell, Cell) = default;
};

class ScreenMemory {
public:
    ScreenMemory();

    // The raw bytes: character then attribute for each cell, row by row.
    std::array<std::uint8_t, kScreenBytes>& bytes() { return bytes_; }
    const std::array<std::uint8_t, kScreenBytes>& bytes() const { return bytes_; }

    Cell cell(int row, int col) const;
    void setCell(int row, int col, Cell c);
    void setAttr(int row, int col, std::uint8_t attr);  // keeps the character byte

    // Copies `data` in from byte `offset`; bytes that fall past the screen's end are not written.
    void copyIn(std::size_t offset, std::string_view data);

    // The characters of one row (80 CP437 bytes).
    std::string rowText(int row) const;

    // Moves rows 2-25 up one row and fills row 25 with blanks in `attr`.
    void scrollUp(std::uint8_t attr);

    static bool onScreen(int row, int col) {
        return row >= 1 && row <= kScreenRows && col >= 1 && col <= kScreenCols;
    }

    friend bool operator==(const ScreenMemory&, const ScreenMemory&) = default;

private:
    std::array<std::uint8_t, kScreenBytes> bytes_;
};

}  // namespace dezidu
