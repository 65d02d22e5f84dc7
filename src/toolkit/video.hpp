// Direct access to the text screen: the video segment, whole-screen save and restore, and text
// written straight into cells. There is one screen here; the segment is the token that names it.
//
// The toolkit's operations go by PascalCase names (`VideoSegment`, `WriteCells`, `DrawFrame`,
// `GetKey`, `ExpandTabs`): these are the system's own call names, the ones its callers know them
// by. Their helpers, like the rest of the program, are lowerCamelCase.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace dezidu {

class Platform;

constexpr int kColourSegment = 0xB800;
constexpr int kMonochromeSegment = 0xB000;

// B800h: the program always runs on the colour text screen (Platform::setTextMode). The
// monochrome screen's B000h names the same one screen where a segment is taken.
int VideoSegment();

// The 4,000 bytes of the screen: character then attribute for each cell, row by row. Like any
// string it may not be longer than the platform's longest (error 15).
std::string SaveScreen(Platform& machine);

// Copies `saved` into the screen from its first byte; the cursor and the colours stay.
// Bytes past the screen's end are not written; a shorter string covers only its cells.
void RestoreScreen(Platform& machine, const std::string& saved);

// Stores each byte of `text` with `attr` in consecutive cells from (row, col), running on into
// the next row past column 80. No byte is a control code; the cursor does not move. Cells
// outside the screen are not written, nor is anything when `videoSegment` names no screen.
void WriteCells(Platform& machine, int row, int col, std::string_view text, int attr, std::int32_t videoSegment);

// Sets the attribute of one cell and keeps its character; a cell off the screen is left alone.
void WriteAttribute(Platform& machine, int row, int col, int attr, std::int32_t videoSegment);

}  // namespace dezidu
