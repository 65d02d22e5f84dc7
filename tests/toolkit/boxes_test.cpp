// Boxes through the console and frames straight into the cells, with their shadow.
#include <gtest/gtest.h>

#include "support/test_machine.hpp"
#include "toolkit/boxes.hpp"
#include "toolkit/video.hpp"

namespace dezidu::testing {
namespace {

// Foreground 8 on background 0, dark grey on black. A shadow changes a cell's attribute and keeps
// its character.
constexpr std::uint8_t kShadow = 8;

// The tests fill the screen, draw one box or frame, then check what changed and what did not. That
// works because the filler attribute 0x4F is neither the shadow's nor one the tests draw with.
class BoxesTest : public MachineTest {
protected:
    // Every cell a letter in white on red, so that what a box changes can be told apart.
    void fillScreen() {
        // The letter depends on row plus column, so neighbouring cells differ and a character that
        // has moved by one shows up. expectShadow works out the same letters again, so the two
        // formulas must change together.
        for (int row = 1; row <= 25; ++row)
            for (int col = 1; col <= 80; ++col)
                machine.screen.setCell(row, col, {static_cast<std::uint8_t>('a' + (row + col) % 26), 0x4F});
    }
    char charAt(int row, int col) const { return static_cast<char>(machine.screen.cell(row, col).ch); }
    // The shadow is on exactly the cells of `isShadow` and nowhere else outside the box.
    void expectShadow(int top, int left, int bottom, int right) {
        // Needs fillScreen to have run before the drawing, since every cell outside the box is
        // compared with the filler. The coordinates count from 1 and include the edges.
        for (int row = 1; row <= 25; ++row)
            for (int col = 1; col <= 80; ++col) {
                bool inBox = row >= top && row <= bottom && col >= left && col <= right;
                if (inBox) continue;
                // The shadow is one column to the right, starting two rows below the top, and one
                // row beneath, starting two columns in. For the box (14, 20) to (16, 60) that is
                // column 61 on rows 16 and 17, and row 17 from column 22 to 61.
                bool shadow = (col == right + 1 && row >= top + 2 && row <= bottom + 1) ||
                              (row == bottom + 1 && col >= left + 2 && col <= right + 1);
                SCOPED_TRACE(std::to_string(row) + "," + std::to_string(col));
                EXPECT_EQ(attrAt(row, col), shadow ? kShadow : 0x4F);
                EXPECT_EQ(charAt(row, col), static_cast<char>('a' + (row + col) % 26));  // still readable
            }
    }
};

// DrawBox is given no colour: it draws in the one the console has at the time, so setColour must
// come first.
TEST_F(BoxesTest, DrawBoxOfTheMessageBox) {
    fillScreen();
    machine.console.setColour(11, 0);
    DrawBox(machine, 14, 20, 16, 60);

    EXPECT_EQ(charAt(14, 20), box_char::topLeft);
    EXPECT_EQ(charAt(14, 60), box_char::topRight);
    EXPECT_EQ(charAt(16, 20), box_char::bottomLeft);
    EXPECT_EQ(charAt(16, 60), box_char::bottomRight);
    for (int col = 21; col <= 59; ++col) {
        EXPECT_EQ(charAt(14, col), box_char::horizontal);
        EXPECT_EQ(charAt(16, col), box_char::horizontal);
        // The inside is blanked in the box's colour, so the filler letters are gone. DrawFrame, by
        // contrast, leaves the inside as it was.
        EXPECT_EQ(machine.screen.cell(15, col), (Cell{' ', makeAttr(11, 0)}));
    }
    EXPECT_EQ(charAt(15, 20), box_char::vertical);
    EXPECT_EQ(charAt(15, 60), box_char::vertical);
    for (int col = 20; col <= 60; ++col) {
        EXPECT_EQ(attrAt(14, col), makeAttr(11, 0));
        EXPECT_EQ(attrAt(16, col), makeAttr(11, 0));
    }
    expectShadow(14, 20, 16, 60);
    // With one inside row the cursor ends at column 1 of the bottom edge's own row, not below the
    // box.
    EXPECT_EQ(machine.console.cursor(), (ScreenPos{16, 1}));
    EXPECT_EQ(machine.console.attribute(), makeAttr(11, 0));
}

TEST_F(BoxesTest, ABoxOnAdjacentRowsHasNoInsideAndTheCursorEndsBelowIt) {
    fillScreen();
    machine.console.setColour(7, 0);
    DrawBox(machine, 5, 10, 6, 15);
    EXPECT_EQ(charAt(5, 10), box_char::topLeft);
    EXPECT_EQ(charAt(6, 15), box_char::bottomRight);
    expectShadow(5, 10, 6, 15);
    // The right-hand shadow would begin on row 5 + 2 = 7, which is already the row of the bottom
    // shadow, so no cell directly beside this box is darkened.
    EXPECT_EQ(attrAt(6, 16), 0x4F);
    EXPECT_EQ(machine.console.cursor(), (ScreenPos{7, 1}));
}

TEST_F(BoxesTest, DrawingABoxTwiceLeavesTheSameShadow) {
    fillScreen();
    machine.console.setColour(11, 0);
    DrawBox(machine, 14, 20, 16, 60);
    // A copy of the screen after the first drawing. The second one meets cells already in shadow,
    // which must come out the same and not darker.
    auto once = machine.screen;
    DrawBox(machine, 14, 20, 16, 60);
    EXPECT_EQ(machine.screen, once);
}

TEST_F(BoxesTest, DrawFrameWritesTheEdgesInItsOwnAttributeAndLeavesTheRest) {
    fillScreen();
    machine.console.setColour(11, 0);
    // A position the frame has no reason to choose, so that a moved cursor would be noticed at the
    // end.
    machine.console.locate(9, 9);
    DrawFrame(machine, 4, 10, 8, 30, 0x19, VideoSegment());
    for (int col = 10; col <= 30; ++col) {
        EXPECT_EQ(attrAt(4, col), 0x19);
        EXPECT_EQ(attrAt(8, col), 0x19);
    }
    EXPECT_EQ(charAt(4, 10), box_char::topLeft);
    EXPECT_EQ(charAt(4, 20), box_char::horizontal);
    EXPECT_EQ(charAt(4, 30), box_char::topRight);
    EXPECT_EQ(charAt(8, 10), box_char::bottomLeft);
    EXPECT_EQ(charAt(8, 30), box_char::bottomRight);
    for (int row = 5; row <= 7; ++row) {
        // The sides are single lines, character 179 of code page 437, between double horizontal
        // edges.
        EXPECT_EQ(machine.screen.cell(row, 10), (Cell{static_cast<std::uint8_t>(179), 0x19}));
        EXPECT_EQ(machine.screen.cell(row, 30), (Cell{static_cast<std::uint8_t>(179), 0x19}));
        for (int col = 11; col <= 29; ++col) EXPECT_EQ(attrAt(row, col), 0x4F);  // the inside is untouched
    }
    expectShadow(4, 10, 8, 30);
    EXPECT_EQ(machine.console.cursor(), (ScreenPos{9, 9}));
    EXPECT_EQ(machine.console.attribute(), makeAttr(11, 0));
}

TEST_F(BoxesTest, AFrameOnTheBottomRowHasNoBottomShadowAndNothingIsWrittenOffTheScreen) {
    fillScreen();
    auto before = machine.screen;
    // The right-hand shadow falls in column 79 from row 4. Its last cell and the whole bottom
    // shadow would be on row 26, which does not exist.
    DrawFrame(machine, 2, 1, 25, 78, 25, VideoSegment());
    EXPECT_EQ(charAt(25, 1), box_char::bottomLeft);
    EXPECT_EQ(charAt(25, 78), box_char::bottomRight);
    for (int row = 4; row <= 25; ++row) EXPECT_EQ(attrAt(row, 79), kShadow);
    EXPECT_EQ(attrAt(3, 79), 0x4F);
    // Column 80 is one past the shadow, which is a single column wide.
    EXPECT_EQ(attrAt(25, 80), 0x4F);
    EXPECT_EQ(machine.screen.cell(1, 1), before.cell(1, 1));  // the shadow row 26 did not wrap anywhere

}

TEST_F(BoxesTest, AFramePastTheScreensEdgesKeepsToTheScreen) {
    fillScreen();
    auto before = machine.screen;
    // Row 0, column 0 and column 81 are all off the screen, so the top edge, both sides and all
    // four corners are lost.
    DrawFrame(machine, 0, 0, 10, 81, 0x19, VideoSegment());
    // Only the bottom edge between its corners and the bottom shadow are on the screen.
    for (int col = 1; col <= 80; ++col) EXPECT_EQ(machine.screen.cell(10, col), (Cell{205, 0x19}));
    // The bottom shadow starts at column 0 + 2 = 2 and would run to 82; it is cut at 80.
    for (int col = 2; col <= 80; ++col) EXPECT_EQ(attrAt(11, col), kShadow);
    EXPECT_EQ(attrAt(11, 1), 0x4F);
    // The left side in column 0 does not land in column 80 of the row above.
    for (int row = 1; row <= 9; ++row) EXPECT_EQ(machine.screen.cell(row, 80), before.cell(row, 80));
    // Screen memory is one run of cells, so column 81 of row 11 would be column 1 of row 12.
    // Unchanged rows here show that the part cut off did not spill over.
    for (int row = 12; row <= 25; ++row)
        for (int col = 1; col <= 80; ++col) EXPECT_EQ(machine.screen.cell(row, col), before.cell(row, col));
}

}  // namespace
}  // namespace dezidu::testing
