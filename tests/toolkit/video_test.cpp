// Direct screen access: cells written past column 80, whole-screen save and restore.
#include <gtest/gtest.h>

#include "support/test_machine.hpp"
#include "toolkit/video.hpp"

namespace dezidu::testing {
namespace {

using VideoTest = MachineTest;

// The segment argument decides whether a write reaches the screen: 0xB800 is colour text memory,
// and a write to a segment that is not the screen's is dropped without an error. The last check
// relies on a new screen being blanks in attribute 7.
TEST_F(VideoTest, TheSegmentIsTheColourScreenAndSelectsIt) {
    EXPECT_EQ(VideoSegment(), 0xB800);
    WriteCells(machine, 1, 1, "A", 7, 0x1B800);  // only the low 16 bits count
    EXPECT_EQ(machine.screen.cell(1, 1), (Cell{'A', 7}));
    WriteCells(machine, 1, 2, "B", 7, 0x1234);  // names no screen memory
    EXPECT_EQ(machine.screen.cell(1, 2), (Cell{' ', 7}));
}

TEST_F(VideoTest, WriteCellsPutsConsecutiveCellsAndRunsOnIntoTheNextRow) {
    const struct {
        int row, col;
        ScreenPos first, second;
    } cases[] = {
        {10, 5, {10, 5}, {10, 6}},
        {1, 80, {1, 80}, {2, 1}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.row) + "," + std::to_string(c.col));
        // Clears what the case before wrote, so that each case is judged by its own cells.
        machine.console.clearScreen();
        // Cells follow one another in memory: (1, 80) is index 79, and index 80 is (2, 1).
        WriteCells(machine, c.row, c.col, "xy", 0x1E, VideoSegment());
        EXPECT_EQ(machine.screen.cell(c.first.row, c.first.col), (Cell{'x', 0x1E}));
        EXPECT_EQ(machine.screen.cell(c.second.row, c.second.col), (Cell{'y', 0x1E}));
    }
}

TEST_F(VideoTest, WriteCellsTakesEveryByteAsAGlyphAndLeavesTheConsoleAlone) {
    machine.console.setColour(14, 1);
    machine.console.locate(5, 10);
    // The length 6 is needed because the fifth character is NUL, where a plain literal would end.
    // Printed through a console, the first four would act as controls; here each must fill a cell.
    WriteCells(machine, 20, 1, std::string("\r\n\a\b\x00\x01", 6), 0x70, VideoSegment());
    for (int col = 1; col <= 6; ++col) EXPECT_EQ(machine.screen.cell(20, col).attr, 0x70);
    EXPECT_EQ(machine.screen.cell(20, 1).ch, '\r');
    EXPECT_EQ(machine.screen.cell(20, 5).ch, 0);
    // The line feed did not carry the text on to the next row.
    EXPECT_EQ(machine.screen.cell(21, 1), (Cell{' ', 7}));
    EXPECT_EQ(machine.console.cursor(), (ScreenPos{5, 10}));
    EXPECT_EQ(machine.console.attribute(), makeAttr(14, 1));
    machine.console.print("ok");  // printing goes on where the cursor was
    EXPECT_EQ(machine.screen.cell(5, 10).ch, 'o');
}

TEST_F(VideoTest, WriteCellsWritesNothingOffTheScreenAndNothingForAnEmptyText) {
    auto before = machine.screen;
    WriteCells(machine, 3, 3, "", 0x4F, VideoSegment());
    EXPECT_EQ(machine.screen, before);
    // Only two cells are left before the end of the screen, so "c" and "d" are dropped.
    WriteCells(machine, 25, 79, "abcd", 0x4F, VideoSegment());
    EXPECT_EQ(machine.screen.cell(25, 79), (Cell{'a', 0x4F}));
    EXPECT_EQ(machine.screen.cell(25, 80), (Cell{'b', 0x4F}));
    EXPECT_EQ(machine.screen.cell(1, 1), (Cell{' ', 7}));  // nothing wrapped round to the top
}

TEST_F(VideoTest, SaveAndRestoreGiveBackEveryCellWhileTheCursorStays) {
    // The attribute wraps at 256 and is 0 in some cells, such as row 3, column 16, so the saved
    // string must carry NUL bytes unharmed.
    for (int row = 1; row <= 25; ++row)
        for (int col = 1; col <= 80; ++col)
            machine.screen.setCell(row, col, {static_cast<std::uint8_t>(row * 7 + col), static_cast<std::uint8_t>(row * 80 + col)});
    machine.screen.setCell(12, 40, {'*', 0x8E});  // blinking yellow
    auto before = machine.screen;
    auto saved = SaveScreen(machine);
    // 25 rows of 80 cells, two bytes each.
    ASSERT_EQ(saved.size(), 4000u);
    // Each cell is saved as character, then attribute. Row 12, column 40 is cell 11 * 80 + 39 =
    // 919, so its attribute is byte 1839.
    EXPECT_EQ(static_cast<std::uint8_t>(saved[(11 * 80 + 39) * 2 + 1]), 0x8E);

    machine.console.setColour(15, 4);
    machine.console.clearScreen();
    machine.console.locate(7, 7);
    machine.console.print("drawn over");
    RestoreScreen(machine, saved);
    EXPECT_EQ(machine.screen, before);
    // The ten letters printed from column 7 left the cursor at 17. Restoring brings back the cells
    // but neither the cursor nor the colour.
    EXPECT_EQ(machine.console.cursor(), (ScreenPos{7, 17}));
    EXPECT_EQ(machine.console.attribute(), makeAttr(15, 4));
}

TEST_F(VideoTest, AShortSavedStringRestoresOnlyItsCells) {
    machine.console.clearScreen();
    // The literal is split because "B" is also a hex digit and would be read as part of the escape
    // before it. Four bytes make two cells, and the third keeps its cleared state.
    RestoreScreen(machine, std::string("A\x1F" "B\x2F", 4));
    EXPECT_EQ(machine.screen.cell(1, 1), (Cell{'A', 0x1F}));
    EXPECT_EQ(machine.screen.cell(1, 2), (Cell{'B', 0x2F}));
    EXPECT_EQ(machine.screen.cell(1, 3), (Cell{' ', 7}));
}

}  // namespace
}  // namespace dezidu::testing
