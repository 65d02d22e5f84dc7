// The screen memory seen through the video segment.
#include "toolkit/video.hpp"

#include <algorithm>

#include "platform/machine/platform.hpp"

namespace dezidu {

namespace {

// Both segments reach the one screen the platform has.
bool namesTheScreen(std::int32_t videoSegment) {
    // Only the low 16 bits count, so a segment held as a signed 16-bit number matches too: -18432
    // becomes B800h.
    int segment = videoSegment & 0xFFFF;
    return segment == kColourSegment || segment == kMonochromeSegment;
}

}  // namespace

int VideoSegment() { return kColourSegment; }

std::string SaveScreen(Platform& machine) {
    // Checked before the copy is made, so that a string over the limit is refused first.
    machine.checkStringLength(kScreenBytes);
    const auto& bytes = machine.screen.bytes();
    return std::string(bytes.begin(), bytes.end());
}

void RestoreScreen(Platform& machine, const std::string& saved) {
    machine.screen.copyIn(0, saved);
}

void WriteCells(Platform& machine, int row, int col, std::string_view text, int attr, std::int32_t videoSegment) {
    if (text.empty() || !namesTheScreen(videoSegment)) return;
    auto& bytes = machine.screen.bytes();
    // Counts cells from 0: row 2, column 1 is 80, and so is row 1, column 81. A start before the
    // screen gives a negative index.
    long index = (static_cast<long>(row) - 1) * kScreenCols + (col - 1);
    auto attribute = static_cast<std::uint8_t>(attr & 0xFF);
    // The cells of the text that are on the screen.
    long first = std::max(index, 0L), end = std::min(index + static_cast<long>(text.size()), static_cast<long>(kScreenCells));
    // With a negative index the loop starts at cell 0 and at - index skips the bytes that fell
    // before it. Text wholly outside leaves first at or past end, and nothing is written.
    for (long at = first; at < end; ++at) {
        bytes[static_cast<std::size_t>(at) * 2] = static_cast<std::uint8_t>(text[static_cast<std::size_t>(at - index)]);
        bytes[static_cast<std::size_t>(at) * 2 + 1] = attribute;
    }
}

void WriteAttribute(Platform& machine, int row, int col, int attr, std::int32_t videoSegment) {
    if (!namesTheScreen(videoSegment)) return;
    machine.screen.setAttr(row, col, static_cast<std::uint8_t>(attr & 0xFF));
}

}  // namespace dezidu
