// Boxes and frames with their shadow.
#include "toolkit/boxes.hpp"

#include <string>

#include "platform/machine/platform.hpp"
#include "toolkit/video.hpp"

namespace dezidu {

namespace {

// A width of zero or less gives just the two corners, so a rectangle too narrow for an inside
// never asks for a huge string. For left 20 and right 60, inside is 39 and the edge is 41 bytes
// long.
std::string edge(char leftCorner, int inside, char rightCorner) {
    std::string line(1, leftCorner);
    line.append(static_cast<std::size_t>(inside > 0 ? inside : 0), box_char::horizontal);
    line += rightCorner;
    return line;
}

// Writes `text` on one row from `col`, dropping what falls left of column 1 or right of 80.
void writeClipped(Platform& machine, int row, int col, const std::string& text, int attr, std::int32_t segment) {
    // WriteCells clips only at the ends of screen memory, so without these column limits a long
    // edge would run on into the next row.
    if (row < 1 || row > kScreenRows) return;
    // Bytes to skip on the left: from column -1, first is 2 and the third byte lands in column 1.
    int first = col < 1 ? 1 - col : 0;
    int last = static_cast<int>(text.size());
    // Five bytes from column 78 leave last at 3, for columns 78 to 80. Beyond column 81 it turns
    // negative, which the next test catches.
    if (col + last - 1 > kScreenCols) last = kScreenCols - col + 1;
    if (first >= last) return;
    WriteCells(machine, row, col + first, std::string_view(text).substr(first, last - first), attr, segment);
}

void shadowBottomRow(Platform& machine, int left, int bottom, int right, std::int32_t segment) {
    // Starts two columns in from the left edge and ends one past the right, so it also covers the
    // corner below the side shadow.
    for (int col = left + 2; col <= right + 1; ++col) WriteAttribute(machine, bottom + 1, col, kShadowAttr, segment);
}

}  // namespace

void DrawBox(Platform& machine, int top, int left, int bottom, int right) {
    int segment = VideoSegment();
    int inside = right - left - 1;
    auto& console = machine.console;
    console.locate(top, left);
    console.print(edge(box_char::topLeft, inside, box_char::topRight));
    console.lineEnd();
    console.locate(bottom, left);
    console.print(edge(box_char::bottomLeft, inside, box_char::bottomRight));
    console.lineEnd();
    std::string middle = box_char::vertical + std::string(static_cast<std::size_t>(inside > 0 ? inside : 0), ' ') +
                         box_char::vertical;
    // The side shadow sits one row lower than the line just printed: for rows 14 to 16 the single
    // pass prints row 15 and darkens row 16.
    for (int i = 1; i <= bottom - top - 1; ++i) {
        console.locate(top + i, left);
        console.print(middle);
        console.lineEnd();
        WriteAttribute(machine, top + i + 1, right + 1, kShadowAttr, segment);
    }
    shadowBottomRow(machine, left, bottom, right, segment);
}

void DrawFrame(Platform& machine, int top, int left, int bottom, int right, int attr, std::int32_t videoSegment) {
    int inside = right - left - 1;
    writeClipped(machine, top, left, edge(box_char::topLeft, inside, box_char::topRight), attr, videoSegment);
    writeClipped(machine, bottom, left, edge(box_char::bottomLeft, inside, box_char::bottomRight), attr, videoSegment);
    const std::string side(1, box_char::vertical);
    // The sides go in as two separate cells per row, which is what keeps the text between them.
    for (int i = 1; i <= bottom - top - 1; ++i) {
        writeClipped(machine, top + i, left, side, attr, videoSegment);
        writeClipped(machine, top + i, right, side, attr, videoSegment);
        WriteAttribute(machine, top + i + 1, right + 1, kShadowAttr, videoSegment);
    }
    shadowBottomRow(machine, left, bottom, right, videoSegment);
}

}  // namespace dezidu
