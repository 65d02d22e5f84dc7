// The console: colours, clearing, the cursor and the PC print rules on the screen memory.
#include <string>

#include "platform/base/platform_error.hpp"
#include "support/test_machine.hpp"

namespace dezidu::testing {
namespace {

class ConsoleTest : public MachineTest {
protected:
    Console& console = machine.console;

    // Fills every row with its own letter (row 1 "A...", row 2 "B...") so that scrolling shows.
    void fillRowsWithLetters() {
        // Writes straight to the screen memory, so the cursor and the current colours stay as they
        // are. Row 25 gets 'Y'.
        for (int row = 1; row <= kScreenRows; ++row)
            for (int col = 1; col <= kScreenCols; ++col)
                machine.screen.setCell(row, col, {static_cast<std::uint8_t>('A' + row - 1), 7});
    }
    char charAt(int row, int col) const { return static_cast<char>(machine.screen.cell(row, col).ch); }
};

TEST_F(ConsoleTest, ColoursGiveTheAttributeByte) {
    // The low four bits are the foreground, the next three the background and the top bit the
    // blink. So 30 on 1 is 16 + 14 on blue: 0x80 + 0x10 + 0x0E = 0x9E.
    const struct {
        int foreground, background;
        std::uint8_t attr;
    } cases[] = {
        {7, 0, 0x07},  {14, 4, 0x4E}, {11, 1, 0x1B}, {0, 7, 0x70},
        {15, 8, 0x0F},   // background 8 keeps only its low three bits: black
        {0, 9, 0x10},    // 9 is blue
        {0, 15, 0x70},   // 15 is light grey
        {16, 0, 0x80},   // 16-31 are 0-15 blinking
        {30, 1, 0x9E}, {31, 15, 0xFF},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.foreground) + " on " + std::to_string(c.background));
        console.setColour(c.foreground, c.background);
        EXPECT_EQ(console.attribute(), c.attr);
        console.print("x");
        // The cursor already stands one past the printed "x", hence the column less one. The ten
        // cases stay within row 1, so that cell is always in the same row.
        EXPECT_EQ(attrAt(console.cursor().row, console.cursor().col - 1), c.attr);
    }
}

TEST_F(ConsoleTest, ColoursOutOfRangeAreError5AndChangeNothing) {
    console.setColour(14, 1);
    const struct {
        // The foreground may be 0 to 31 and the background 0 to 15. Pairs such as 0 on 16 have one
        // good half, which must not be taken over either.
        int foreground, background;
    } cases[] = {{-1, 0}, {32, 0}, {0, -1}, {0, 16}, {255, 255}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.foreground) + " on " + std::to_string(c.background));
        EXPECT_EQ(errorNumberOf([&] { console.setColour(c.foreground, c.background); }), 5);
        EXPECT_EQ(console.attribute(), 0x1E);
    }
    EXPECT_EQ(errorNumberOf([&] { console.setForeground(32); }), 5);
    EXPECT_EQ(errorNumberOf([&] { console.setForeground(-1); }), 5);
    EXPECT_EQ(console.attribute(), 0x1E);
}

TEST_F(ConsoleTest, ForegroundAloneKeepsTheBackground) {
    console.setColour(7, 1);
    console.setForeground(11);
    EXPECT_EQ(console.attribute(), 0x1B);
    // 27 is 16 + 11, so the blink bit joins the kept background: 0x80 + 0x10 + 0x0B = 0x9B.
    console.setForeground(27);  // 11 blinking
    EXPECT_EQ(console.attribute(), 0x9B);
    // Blinking is part of the foreground number, so a foreground below 16 clears the bit.
    console.setForeground(4);  // and the blink goes again
    EXPECT_EQ(console.attribute(), 0x14);
}

TEST_F(ConsoleTest, ClearScreenBlanksEveryCellInTheCurrentColoursAndHomesTheCursor) {
    fillRowsWithLetters();
    // Moved away from the corner first, so that the homing below can be seen.
    console.locate(12, 40);
    console.setColour(14, 1);
    console.clearScreen();
    for (int row = 1; row <= kScreenRows; ++row)
        for (int col = 1; col <= kScreenCols; ++col) ASSERT_EQ(machine.screen.cell(row, col), (Cell{' ', 0x1E}));
    EXPECT_EQ(console.cursor(), (ScreenPos{1, 1}));
}

TEST_F(ConsoleTest, LocateTakesRows1To25AndColumns1To80) {
    for (ScreenPos pos : {ScreenPos{1, 1}, ScreenPos{25, 80}, ScreenPos{25, 1}, ScreenPos{1, 80}, ScreenPos{13, 40}}) {
        console.locate(pos.row, pos.col);
        EXPECT_EQ(console.cursor(), pos);
    }
    // A known place to compare with: a refused locate must leave both coordinates, even where one
    // of the two was valid, as in row 26, column 1.
    console.locate(5, 6);
    for (ScreenPos pos : {ScreenPos{0, 1}, ScreenPos{26, 1}, ScreenPos{1, 0}, ScreenPos{1, 81}, ScreenPos{-1, -1}}) {
        SCOPED_TRACE(std::to_string(pos.row) + "," + std::to_string(pos.col));
        EXPECT_EQ(errorNumberOf([&] { console.locate(pos.row, pos.col); }), 5);
        EXPECT_EQ(console.cursor(), (ScreenPos{5, 6}));
    }
}

TEST_F(ConsoleTest, PrintWritesAtTheCursorInTheCurrentColours) {
    console.setColour(14, 4);
    console.locate(3, 10);
    console.print("Hi!");
    EXPECT_EQ(machine.screen.cell(3, 10), (Cell{'H', 0x4E}));
    EXPECT_EQ(machine.screen.cell(3, 12), (Cell{'!', 0x4E}));
    // The cell after the text keeps its old colours; printing touches only the cells it fills.
    EXPECT_EQ(machine.screen.cell(3, 13), (Cell{' ', 0x07}));
    EXPECT_EQ(console.cursor(), (ScreenPos{3, 13}));
}

TEST_F(ConsoleTest, EveryByteIsShownAsItsGlyph) {
    // Control bytes move nothing: a CR, LF, bell, backspace, tab and end-of-file mark are cells.
    console.locate(2, 1);
    // The length is given because the text holds a NUL, at which a plain literal would end.
    console.print(std::string("\r\n\a\b\t\x1a\x00\xff", 8));
    EXPECT_EQ(machine.screen.rowText(2).substr(0, 9), std::string("\r\n\a\b\t\x1a\x00\xff ", 9));
    EXPECT_EQ(console.cursor(), (ScreenPos{2, 9}));
}

// A text of at most 80 characters is moved whole to the next row when it does not fit; a longer
// one starts at the cursor and wraps. From column 78 three cells are left, so 3 characters stay
// and 4 move to row 2. From column 75, 90 characters take 6 cells, then 80, then 4, which leaves
// the cursor at row 3, column 5.
TEST_F(ConsoleTest, ATextThatDoesNotFitTheRestOfTheRowStartsOnTheNext) {
    const struct {
        const char* name;
        int col;
        std::size_t length;
        ScreenPos first, after;
    } cases[] = {
        {"fits exactly", 78, 3, {1, 78}, {2, 1}},
        {"one too many", 78, 4, {2, 1}, {2, 5}},
        {"a whole row from column 2", 2, 80, {2, 1}, {3, 1}},
        {"a whole row from column 1", 1, 80, {1, 1}, {2, 1}},
        {"longer than a row wraps where it is", 75, 90, {1, 75}, {3, 5}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        console.clearScreen();
        console.locate(1, c.col);
        std::string text;
        for (std::size_t i = 0; i < c.length; ++i) text += static_cast<char>('a' + i % 26);
        console.print(text);
        EXPECT_EQ(charAt(c.first.row, c.first.col), 'a');
        EXPECT_EQ(console.cursor(), c.after);
        // Nothing was written in front of the text.
        if (c.first.row == 2) {
            EXPECT_EQ(machine.screen.rowText(1), std::string(80, ' '));
        }
    }
}

TEST_F(ConsoleTest, LongTextWrapsRowByRow) {
    console.locate(1, 75);
    // At 90 characters the text is longer than a row, so it starts where it is; the 6 ones fill
    // columns 75 to 80 exactly.
    std::string text(6, '1');
    text += std::string(80, '2');
    text += std::string(4, '3');
    console.print(text);
    EXPECT_EQ(machine.screen.rowText(1), std::string(74, ' ') + std::string(6, '1'));
    EXPECT_EQ(machine.screen.rowText(2), std::string(80, '2'));
    EXPECT_EQ(machine.screen.rowText(3).substr(0, 5), "3333 ");
}

TEST_F(ConsoleTest, EndingInColumn80MovesOnSoALineEndSkipsARow) {
    console.locate(4, 71);
    // Ten characters from column 71 end in column 80, and above row 25 the cursor moves on at
    // once. The line end then leaves row 5 empty.
    console.print("0123456789");
    EXPECT_EQ(console.cursor(), (ScreenPos{5, 1}));
    console.lineEnd();
    EXPECT_EQ(console.cursor(), (ScreenPos{6, 1}));
    console.printLine("short");
    EXPECT_EQ(console.cursor(), (ScreenPos{7, 1}));
}

TEST_F(ConsoleTest, LineEndMovesToColumn1OfTheNextRow) {
    console.locate(10, 33);
    console.lineEnd();
    EXPECT_EQ(console.cursor(), (ScreenPos{11, 1}));
    EXPECT_EQ(console.scrollCount(), 0);
}

TEST_F(ConsoleTest, LineEndOnRow25ScrollsWithTheNewRowInTheCurrentColours) {
    fillRowsWithLetters();
    console.locate(25, 5);
    // Set after the filling, so the row that scrolls in must show 2 on 4, 0x42, and not the 7 of
    // the letters.
    console.setColour(2, 4);
    console.lineEnd();
    EXPECT_EQ(console.scrollCount(), 1);
    EXPECT_EQ(console.cursor(), (ScreenPos{25, 1}));
    EXPECT_EQ(charAt(1, 1), 'B');
    EXPECT_EQ(charAt(24, 80), 'Y');
    for (int col = 1; col <= kScreenCols; ++col) ASSERT_EQ(machine.screen.cell(25, col), (Cell{' ', 0x42}));
}

TEST_F(ConsoleTest, ATextTooLongForTheRestOfRow25ScrollsFirst) {
    fillRowsWithLetters();
    console.setColour(7, 0);
    // Three cells are left for five characters, so the text belongs on the next row, and from row
    // 25 that takes a scroll. It comes before any writing: the old row arrives in row 24 with all
    // its 80 letters.
    console.locate(25, 78);
    console.print("abcde");
    EXPECT_EQ(console.scrollCount(), 1);
    EXPECT_EQ(machine.screen.rowText(24), std::string(80, 'Y'));
    EXPECT_EQ(machine.screen.rowText(25), "abcde" + std::string(75, ' '));
    EXPECT_EQ(console.cursor(), (ScreenPos{25, 6}));
}

TEST_F(ConsoleTest, OutputEndingInTheBottomRightCellHoldsItsMoveAndScroll) {
    fillRowsWithLetters();
    console.locate(25, 79);
    // The two characters fill columns 79 and 80. Moving on at once would scroll row 1 away, so in
    // this one cell the move is held until there is more output.
    console.print("xy");
    // Nothing scrolled yet, and the cursor is still in the last cell.
    EXPECT_EQ(console.scrollCount(), 0);
    EXPECT_EQ(charAt(1, 1), 'A');
    EXPECT_EQ(charAt(25, 79), 'x');
    EXPECT_EQ(charAt(25, 80), 'y');
    EXPECT_EQ(console.cursor(), (ScreenPos{25, 80}));

    // Further output makes the move: the screen scrolls and the text goes on in row 25.
    console.setColour(14, 1);
    console.print("z");
    EXPECT_EQ(console.scrollCount(), 1);
    EXPECT_EQ(charAt(1, 1), 'B');
    EXPECT_EQ(charAt(24, 79), 'x');
    EXPECT_EQ(charAt(24, 80), 'y');
    EXPECT_EQ(machine.screen.cell(25, 1), (Cell{'z', 0x1E}));
    // The new row is blanked in the colours current when the held scroll is made, not those in
    // force when "xy" was printed.
    EXPECT_EQ(machine.screen.cell(25, 2), (Cell{' ', 0x1E}));
    EXPECT_EQ(console.cursor(), (ScreenPos{25, 2}));
}

TEST_F(ConsoleTest, AHeldMoveIsMadeByALineEndWhichThenSkipsARow) {
    fillRowsWithLetters();
    console.locate(25, 1);
    console.print(std::string(80, '*'));
    EXPECT_EQ(console.scrollCount(), 0);
    // Two scrolls come from one call: the held move makes the first and the line end itself the
    // second. The stars therefore go from row 25 to row 23, with an empty row 24 below them.
    console.lineEnd();
    EXPECT_EQ(console.scrollCount(), 2);
    EXPECT_EQ(machine.screen.rowText(23), std::string(80, '*'));
    EXPECT_EQ(machine.screen.rowText(24), std::string(80, ' '));
    EXPECT_EQ(machine.screen.rowText(25), std::string(80, ' '));
    EXPECT_EQ(console.cursor(), (ScreenPos{25, 1}));
}

TEST_F(ConsoleTest, LocateOrClearDropsAHeldMove) {
    fillRowsWithLetters();
    console.locate(25, 80);
    console.print("!");
    // The cursor is already in this cell, yet locating it there again still cancels the held move.
    // Otherwise "?" would scroll the screen and land in column 1.
    console.locate(25, 80);
    console.print("?");
    EXPECT_EQ(console.scrollCount(), 0);
    EXPECT_EQ(charAt(25, 80), '?');

    console.clearScreen();
    console.locate(25, 80);
    console.print("!");
    console.clearScreen();
    // Had the held move outlived the clearing, this print would not land at row 1, column 1.
    console.print("a");
    EXPECT_EQ(console.scrollCount(), 0);
    EXPECT_EQ(charAt(1, 1), 'a');
    EXPECT_EQ(charAt(25, 80), ' ');
}

TEST_F(ConsoleTest, SetTextModeIsLightGreyOnBlackOnAClearScreen) {
    fillRowsWithLetters();
    console.setColour(14, 1);
    machine.setTextMode();
    EXPECT_EQ(console.attribute(), 0x07);
    // A newly made ScreenMemory is the blank screen, so this compares the character and attribute
    // of all cells at once.
    EXPECT_EQ(machine.screen, ScreenMemory{});
    EXPECT_EQ(console.cursor(), (ScreenPos{1, 1}));
}

TEST_F(ConsoleTest, PresentShowsTheScreenAndTheCursor) {
    console.locate(7, 9);
    console.print("abc");
    console.showCursor(false);
    machine.present();
    EXPECT_EQ(terminal.screen(), machine.screen);
    // Three characters from column 9 leave the cursor at column 12; its position is passed on even
    // while it is hidden.
    EXPECT_EQ(terminal.cursor(), (CursorState{{7, 12}, false}));
    // The row's text comes without its trailing blanks; the eight leading ones are the columns
    // before 9.
    EXPECT_EQ(terminal.row(7), "        abc");
}

}  // namespace
}  // namespace dezidu::testing
