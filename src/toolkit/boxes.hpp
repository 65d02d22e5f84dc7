// Rectangles in the one house style: double lines across, single lines down, and a shadow one
// row below and one column right that darkens the cells already there.
#pragma once

#include <cstdint>

namespace dezidu {

class Platform;

namespace box_char {
constexpr char topLeft = static_cast<char>(213), topRight = static_cast<char>(184);
constexpr char bottomLeft = static_cast<char>(212), bottomRight = static_cast<char>(190);
constexpr char horizontal = static_cast<char>(205), vertical = static_cast<char>(179);
}  // namespace box_char

// Dark grey on black; the character under the shadow stays.
constexpr int kShadowAttr = 8;

// A box drawn through the console in its current colours, its inside cleared to blanks. The
// cursor ends in column 1 of the row below the last line written.
void DrawBox(Platform& machine, int top, int left, int bottom, int right);

// A frame written straight into the cells in `attr`; the inside, the cursor and the console
// colours are left alone. Cells that fall off the 25 x 80 screen are not written.
void DrawFrame(Platform& machine, int top, int left, int bottom, int right, int attr, std::int32_t videoSegment);

}  // namespace dezidu
