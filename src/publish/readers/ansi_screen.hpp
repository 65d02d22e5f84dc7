// The news file as a caller's ANSI terminal draws it: the bytes of a file drawn into PC cells
// 80 columns wide, in as many rows as the file needs, by the ANSI.SYS rules that BBS terminals
// share. Nothing here touches a terminal; the viewer and the health check both read the cells.
#pragma once

#include <cstddef>
#include <string_view>
#include <vector>

#include "platform/machine/screen_memory.hpp"

namespace dezidu {

constexpr int kAnsiColumns = 80;
// The most rows a picture has: a file that goes on below them is drawn on over its last row, so
// the picture's size (and every cell's place in it) stays bounded whatever the file holds.
constexpr int kAnsiMostRows = 1'000'000;

struct AnsiOptions {
    // Blink (SGR 5) gives a bright background instead: bit 7 of the attribute is then the
    // background's intensity, and reverse video keeps bright colours bright.
    bool iceColours = false;
    // False draws the file as a terminal without ANSI does: ESC is a glyph like any other byte.
    bool sequences = true;
};

// A sequence that was not drawn: what the interpreter does not know, skipped whole.
struct SkippedSequence {
    std::size_t offset = 0;  // of its ESC
    std::size_t length = 0;
};

struct AnsiPicture {
    int rows = 0;             // how many rows of 80 cells the file fills
    std::vector<Cell> cells;  // rows * 80 cells, row by row
    bool iceColours = false;  // how bit 7 of the attributes is to be shown
    std::vector<SkippedSequence> skipped;
    // Offsets of the glyphs written in column 80, each of which moved the cursor to a new row.
    std::vector<std::size_t> lastColumnGlyphs;
    // Offset of a byte 26, which ends what a caller sees; the file's size when there is none.
    std::size_t shownLength = 0;

    // Row counted from 1, column 1-80.
    Cell cell(int row, int col) const {
        return cells[static_cast<std::size_t>(row - 1) * kAnsiColumns + static_cast<std::size_t>(col - 1)];
    }
};

// Draws `bytes` from row 1, column 1, in light grey on black:
// - each byte a CP437 glyph, except CR (column 1), LF (next row, column 1), TAB (to the next of
//   the columns 9, 17, ... 73, and 80 at most), BS (one column back, never past column 1), BEL
//   (nothing to see) and byte 26, which ends the picture;
// - a glyph written in column 80 moves the cursor to the next row at once;
// - SGR 0 1 5 7 22 25 27 30-37 39 40-47 49; CUU CUD CUF CUB CUP HVP (counted from the top of the
//   picture); ED 0 1 2 and EL 0 1 2 on the caller's screen, the last 25 rows of the picture
//   (erased cells blank in the current colours; ED 2 also puts the cursor at the screen's top
//   left); save and restore of the cursor (ESC[s, ESC[u);
// - an SGR with parameters outside that set still applies the ones it knows, as terminals do,
//   but is noted as skipped;
// - any other sequence is skipped and noted; a CSI cut short by a byte that cannot belong to it
//   is skipped up to that byte, which then counts on its own.
// A cursor move lands at most one screen (25 rows) below the picture drawn so far, so the picture
// stays within a fixed multiple of the file's size, and never below row kAnsiMostRows; the time
// taken is linear in that size.
AnsiPicture drawAnsi(std::string_view bytes, AnsiOptions options = {});

}  // namespace dezidu
