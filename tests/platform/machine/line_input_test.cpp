// Keyboard line input: echo, removal and the screen while waiting.
#include "platform/machine/line_input.hpp"

#include <string>

#include "support/test_machine.hpp"

namespace dezidu::testing {
namespace {

// Each test queues a key script on the test terminal, runs the line reader over the machine's
// console and keyboard, then checks the returned line against the cells and the cursor it left
// behind.
class LineInputTest : public MachineTest {
protected:
    // The whole script is queued before reading starts, so it must contain an Enter or the reader
    // runs out of keys. Names in angle brackets stand for single keys.
    std::string readLine(std::string_view script) {
        terminal.type(script);
        return readKeyboardLine(machine.console, machine.keyboard);
    }
    char charAt(int row, int col) const { return static_cast<char>(machine.screen.cell(row, col).ch); }
};

TEST_F(LineInputTest, EchoesAtTheCursorAndEnterEndsWithALineEnd) {
    machine.console.setColour(10, 0);
    machine.console.locate(5, 10);
    EXPECT_EQ(readLine("Hi there<Enter>"), "Hi there");
    EXPECT_EQ(screenRow(5), std::string(9, ' ') + "Hi there");
    // Colour 10 on 0 is attribute 0x0A; the eight characters fill columns 10 to 17, so this checks
    // the first and the last.
    EXPECT_EQ(attrAt(5, 10), 0x0A);
    EXPECT_EQ(attrAt(5, 17), 0x0A);
    EXPECT_EQ(machine.console.cursor(), (ScreenPos{6, 1}));
    EXPECT_EQ(terminal.keysLeft(), 0u);
}

TEST_F(LineInputTest, NoPromptIsShownAndAnEmptyLineIsEmpty) {
    machine.console.locate(3, 1);
    EXPECT_EQ(readLine("<Enter>"), "");
    EXPECT_EQ(screenRow(3), "");
    EXPECT_EQ(machine.console.cursor(), (ScreenPos{4, 1}));
}

TEST_F(LineInputTest, KeepsAtMost255CharactersAndIgnoresTheRest) {
    std::string typed;
    // The letters cycle, so a line cut at the wrong end or shifted by one would not match.
    for (int i = 0; i < 300; ++i) typed += static_cast<char>('a' + i % 26);
    auto line = readLine(typed + "<Enter>");
    EXPECT_EQ(line, typed.substr(0, 255));
    // 255 characters fill rows 1 to 3 and 15 cells of row 4; the rest was not echoed.
    EXPECT_EQ(screenRow(4), typed.substr(240, 15));
    EXPECT_EQ(machine.console.cursor(), (ScreenPos{5, 1}));
}

TEST_F(LineInputTest, AfterTheLimitBackspaceStillWorks) {
    std::string typed(255, 'x');
    // The y and z come after 255 characters and are dropped, Backspace removes the 255th x, a
    // takes its place and b is again one too many: 254 x's and an a.
    EXPECT_EQ(readLine(typed + "yz<BS>ab<Enter>"), std::string(254, 'x') + "a");
}

// Left removes like Backspace instead of stepping back: were it only a cursor move, "abc<Left>d"
// could not give "abd".
TEST_F(LineInputTest, BackspaceLeftAndEscRemoveWhatWasTyped) {
    const struct {
        const char* keys;
        const char* line;
        const char* row;
    } cases[] = {
        {"abc<BS>d<Enter>", "abd", "abd"},
        {"abc<BS><BS><Enter>", "a", "a"},
        {"abc<Left>d<Enter>", "abd", "abd"},
        {"abc<Esc>x<Enter>", "x", "x"},
        {"abc<Esc><Enter>", "", ""},
        {"<BS><Esc><Left>a<Enter>", "a", "a"},  // nothing to remove: nothing happens
        {"ab<BS><BS><BS>c<Enter>", "c", "c"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.keys);
        machine.console.clearScreen();
        EXPECT_EQ(readLine(c.keys), c.line);
        EXPECT_EQ(screenRow(1), c.row);
    }
}

TEST_F(LineInputTest, KeysThatAreNoCharactersAreIgnored) {
    EXPECT_EQ(readLine("a<F2><Up><Right><Del><Ins><Home><F10>b<Enter>"), "ab");
    EXPECT_EQ(screenRow(1), "ab");
}

TEST_F(LineInputTest, EveryPrintableByteIsTaken) {
    // Where char is signed, the bytes from 0x80 up are negative, so a plain comparison with the
    // space character would drop them.
    std::string typed = "\x80\xb3\xdb\xff~";
    EXPECT_EQ(readLine(typed + "<Enter>"), typed);
    EXPECT_EQ(machine.screen.rowText(1).substr(0, 5), typed);
}

// The a lands in column 79, b in column 80 and c in row 2, column 1. The two Backspaces take c and
// then b, so d must land in row 1, column 80.
TEST_F(LineInputTest, RemovingAcrossARowEndGoesBackToThePreviousRow) {
    machine.console.locate(1, 79);
    EXPECT_EQ(readLine("abc<BS><BS>d<Enter>"), "ad");
    EXPECT_EQ(charAt(1, 79), 'a');
    EXPECT_EQ(charAt(1, 80), 'd');
    EXPECT_EQ(charAt(2, 1), ' ');
}

TEST_F(LineInputTest, RemovingAfterTheBottomRightCellScrolled) {
    machine.console.locate(25, 79);
    terminal.type("abc<BS>");
    terminal.type("<Enter>");
    // a and b fill the last two cells; c moves everything up and lands in row 25, column 1;
    // Backspace must take c away there and put the cursor in its place.
    EXPECT_EQ(readKeyboardLine(machine.console, machine.keyboard), "ab");
    EXPECT_EQ(machine.console.scrollCount(), 2);  // c's row, then the line end
    EXPECT_EQ(charAt(23, 79), 'a');
    EXPECT_EQ(charAt(23, 80), 'b');
    EXPECT_EQ(screenRow(24), "");
    EXPECT_EQ(screenRow(25), "");
}

TEST_F(LineInputTest, TheCursorStandsWhereTheRemovedCharacterWas) {
    machine.console.locate(25, 79);
    terminal.type("abc<BS>");
    // The d takes the place of c in row 25, column 1, and the line end then scrolls it up to row
    // 24.
    terminal.type("d<Enter>");
    EXPECT_EQ(readKeyboardLine(machine.console, machine.keyboard), "abd");
    EXPECT_EQ(charAt(23, 79), 'a');
    EXPECT_EQ(charAt(23, 80), 'b');
    EXPECT_EQ(charAt(24, 1), 'd');
    EXPECT_EQ(screenRow(24), "d");
}

TEST_F(LineInputTest, RemovingTheCharacterInTheBottomRightCell) {
    machine.console.locate(25, 79);
    EXPECT_EQ(readLine("ab<BS>c<BS><BS>e<Enter>"), "e");
    EXPECT_EQ(charAt(24, 79), 'e');
    EXPECT_EQ(charAt(24, 80), ' ');
    // The only scroll is the line end's: filling the bottom right cell, twice here, moves nothing
    // until another character follows.
    EXPECT_EQ(machine.console.scrollCount(), 1);
}

TEST_F(LineInputTest, TheScreenIsShownWhileWaitingForKeys) {
    machine.console.locate(2, 1);
    terminal.type("ok");
    // Without an Enter the reader asks for a third key and the script throws, which freezes the
    // terminal as a waiting user would see it.
    EXPECT_THROW(readKeyboardLine(machine.console, machine.keyboard), ScriptExhausted);
    EXPECT_EQ(terminal.row(2), "ok");
    EXPECT_EQ(terminal.cursor().pos, (ScreenPos{2, 3}));
}

}  // namespace
}  // namespace dezidu::testing
