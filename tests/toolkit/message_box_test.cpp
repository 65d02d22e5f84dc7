// The message box: a box from (14, 20) to (16, 60) and the message centred on row 15.
#include <gtest/gtest.h>

#include "support/test_machine.hpp"
#include "toolkit/message_box.hpp"

namespace dezidu::testing {
namespace {

// The box takes the console's colour, so the constructor sets it before any message is shown. The
// tests then read row 15 between the sides, columns 21 to 59, and check where the text and the
// cursor ended up.
class MessageBoxTest : public MachineTest {
protected:
    MessageBoxTest() { machine.console.setColour(11, 0); }
    // Row 15 between the box's sides.
    std::string inside() const { return machine.screen.rowText(15).substr(20, 39); }
};

// The first column is 40 less half the length, rounded down: 8 characters start at 40 - 4 = 36,
// and 13 at 40 - 6 = 34. The longest case, 39, just fills the inside.
TEST_F(MessageBoxTest, TheMessageStartsByTheCentringRule) {
    const struct {
        std::string message;
        int firstCol;
    } cases[] = {
        {"OVERFLOW", 36},
        {"OUT OF MEMORY", 34},
        {"FILE NOT ACCESSABLE", 31},
        {"ADVANCED FEATURE UNNAVAILABLE", 26},
        {"123456789012345678901234567890123456789", 21},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.message);
        ShowMessageBox(machine, c.message);
        std::string expected(39, ' ');
        // The inside starts at column 21, so column 36 is index 15.
        expected.replace(static_cast<std::size_t>(c.firstCol - 21), c.message.size(), c.message);
        EXPECT_EQ(inside(), expected);
        EXPECT_EQ(machine.console.cursor(), (ScreenPos{15, c.firstCol + static_cast<int>(c.message.size())}));
        for (int col = 20; col <= 60; ++col) EXPECT_EQ(attrAt(15, col), makeAttr(11, 0));
    }
}

TEST_F(MessageBoxTest, AnEmptyMessageLeavesTheCursorInTheMiddle) {
    ShowMessageBox(machine, "");
    EXPECT_EQ(inside(), std::string(39, ' '));
    // The 19 blanks left of the box are one byte each, so cutting by bytes is right although the
    // edge is UTF-8.
    EXPECT_EQ(screenRow(14).substr(19), [] {
        std::string edge = "╒";
        for (int i = 0; i < 39; ++i) edge += "═";
        return edge + "╕";
    }());
    EXPECT_EQ(machine.console.cursor(), (ScreenPos{15, 40}));
}

TEST_F(MessageBoxTest, ASecondMessageReplacesTheFirst) {
    ShowMessageBox(machine, "UNEXPECTED END OF FILE");
    // The first message covers columns 29 to 50 and this one only 36 to 43, so leftovers would
    // show on both sides.
    ShowMessageBox(machine, "OVERFLOW");
    std::string expected(39, ' ');
    expected.replace(15, 8, "OVERFLOW");
    EXPECT_EQ(inside(), expected);
}

TEST_F(MessageBoxTest, AMessageTooLongForTheRowIsCutAtTheScreensEdge) {
    // Centring would put the start at 40 - 45 = -5. The text instead covers the row from column 1
    // to 80, the box's sides included.
    std::string message(90, 'M');
    ShowMessageBox(machine, message);
    EXPECT_EQ(machine.screen.rowText(15), std::string(80, 'M'));
    EXPECT_EQ(machine.screen.cell(16, 1).ch, ' ');  // nothing wrapped onto the next row
    // The bottom left corner is still there.
    EXPECT_EQ(machine.screen.cell(16, 20).ch, 212);
}

}  // namespace
}  // namespace dezidu::testing
