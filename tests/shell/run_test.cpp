// The run from start-up to the main menu and out, on the headless terminal.
#include <gtest/gtest.h>

#include <new>
#include <optional>

#include "platform/base/platform_error.hpp"
#include "shell/run.hpp"
#include "support/test_machine.hpp"
#include "support/settings_text.hpp"

namespace dezidu::testing {
namespace {

// In each attribute byte the high four bits are the background colour and the low four the
// foreground, so 0x4E and 0x1E differ only in background.
constexpr std::uint8_t kSelected = 0x4E;    // yellow on red
constexpr std::uint8_t kUnselected = 0x1E;  // yellow on blue

// A screen image of `bytes` at `offset`, with its 7-byte header.
std::string screenImage(std::string_view bytes, unsigned offset = 0, unsigned char marker = 0xFD) {
    std::string image{static_cast<char>(marker), '\x00', '\xB8'};
    // Both header words go low byte first: an offset of 324 (0x0144) is written as 44 01. A value
    // above 65535 would lose its upper bits here.
    for (unsigned word : {offset, static_cast<unsigned>(bytes.size())}) {
        image += static_cast<char>(word & 0xFF);
        image += static_cast<char>(word >> 8);
    }
    return image + std::string(bytes);
}

// A whole screen of one character in one attribute.
std::string filledScreen(char ch, std::uint8_t attr) {
    std::string cells;
    // A cell is two bytes, the character and then its attribute, the order in which the image is
    // laid over screen memory.
    for (int i = 0; i < kScreenCells; ++i) cells += {ch, static_cast<char>(attr)};
    return cells;
}

// Plays scripted keys through runProgram. A script either leads out of the program (runWith) or
// leaves it waiting for one key more (runUntilWaiting), and the test then looks at machine.
class RunTest : public MachineTest {
protected:
    void SetUp() override {
        // The two images are filled with different letters, so one character is enough to tell
        // which screen a test is looking at.
        writeFile("data1.dat", screenImage(filledScreen('S', 0x17)));
        writeFile("data2.dat", screenImage(filledScreen('M', 0x1E)));
    }

    ProgramEnd runWith(std::string_view keys) {
        // The script has to lead to the program's end: if it runs out first, ScriptExhausted
        // leaves this function and fails the test.
        terminal.type(keys);
        return runProgram(machine);
    }

    // Runs the keys, then stops the run at the next wait and returns the screen memory then.
    void runUntilWaiting(std::string_view keys) {
        terminal.type(keys);
        // A program that ends instead of waiting throws nothing and fails here. After the throw,
        // machine still holds the screen and cursor for the test to read.
        EXPECT_THROW(runProgram(machine), ScriptExhausted);
    }

    std::uint8_t itemAttr(int item) const {
        // The screen rows of menu items 1 to 3, which are not evenly spaced. Any other item number
        // would index outside the array.
        const int rows[] = {8, 10, 14};
        return attrAt(rows[item - 1], 28);
    }
};

TEST_F(RunTest, StartupScreenWaitsForAKeyBeforeTheMenu) {
    runUntilWaiting("");
    EXPECT_EQ(terminal.row(1), std::string(80, 'S'));
    EXPECT_EQ(machine.console.attribute() & 0x0F, 11) << "light cyan after the start-up image";
}

TEST_F(RunTest, MenuShowsItsItemsAndTheFirstSelected) {
    runUntilWaiting("x");
    // Only the selected item is drawn by the program; the others come from the menu image.
    EXPECT_EQ(screenRow(8).substr(27, 24), "   Edit Configuration   ");
    // Rows and columns count from 1 but substr from 0, so this is columns 28 to 52, still showing
    // the menu image's own filling.
    EXPECT_EQ(screenRow(10).substr(27, 25), std::string(25, 'M'));
    EXPECT_EQ(itemAttr(1), kSelected);
    // The menu image of SetUp is itself filled with 0x1E, so an item the program has not touched
    // already has the unselected colours.
    EXPECT_EQ(itemAttr(2), kUnselected);
    EXPECT_EQ(itemAttr(3), kUnselected);
    EXPECT_EQ(machine.screen.cell(1, 26), (Cell{'1', 0x1B})) << "the 1 in light cyan on blue";
    EXPECT_EQ(machine.screen.cell(1, 27).ch, 'M') << "nothing else printed on row 1";
}

TEST_F(RunTest, UpAndDownMoveTheSelectionAroundTheMenu) {
    // Each case starts on item 1 and the selection wraps at both ends: one Up gives 3, three Downs
    // go 2, 3 and back to 1.
    const struct {
        const char* keys;
        int selected;
    } cases[] = {
        {"<Up>", 3}, {"<Down>", 2}, {"<Down><Down>", 3}, {"<Down><Down><Down>", 1},
        {"<Up><Up>", 2}, {"<Up><Down>", 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.keys);
        // A new Platform for each case starts from an empty screen; the terminal can be shared
        // because the case before used up its keys.
        Platform fresh(terminal);
        terminal.type(std::string("x") + c.keys);
        EXPECT_THROW(runProgram(fresh), ScriptExhausted);
        const int rows[] = {8, 10, 14};
        // Looking at the three items, not just the expected one, also catches an old selection
        // that was not drawn back.
        for (int item = 1; item <= 3; ++item)
            EXPECT_EQ(fresh.screen.cell(rows[item - 1], 28).attr, item == c.selected ? kSelected : kUnselected)
                << "item " << item;
    }
}

TEST_F(RunTest, OtherKeysLeaveTheSelectionWhereItIs) {
    // The selection is first moved to item 2, so that a Home key that jumped to the first item
    // would show.
    runUntilWaiting("x<Down>a<F1><Home><Tab>");
    EXPECT_EQ(itemAttr(2), kSelected);
    EXPECT_EQ(itemAttr(1), kUnselected);
    EXPECT_EQ(itemAttr(3), kUnselected);
}

TEST_F(RunTest, EscOnAnyItemAndExitToDosEndAtOnce) {
    // Esc is tried on items 1, 2 and 3; the last script reaches item 3 by going Up from item 1 and
    // chooses it with Enter.
    for (const char* keys : {"x<Esc>", "x<Down><Esc>", "x<Up><Esc>", "x<Up><Enter>"}) {
        SCOPED_TRACE(keys);
        Platform fresh(terminal);
        terminal.type(keys);
        auto end = runProgram(fresh);
        EXPECT_EQ(end.exitStatus, 0);
        EXPECT_FALSE(end.keepScreen);
        EXPECT_TRUE(end.errorLine.empty());
        // No key is left over, so the program did not end before the last one, for instance on the
        // way to the item.
        EXPECT_EQ(terminal.keysLeft(), 0u);
    }
}

TEST_F(RunTest, TheStartupKeyIsNotPassedToTheMenu) {
    // Esc on the start-up screen must not leave the program.
    runUntilWaiting("<Esc>");
    // Had the Esc reached the menu, the program would have ended and runUntilWaiting failed; the
    // selected item shows that the menu is up.
    EXPECT_EQ(itemAttr(1), kSelected);
}

TEST_F(RunTest, ScratchFileIsGoneAfterStartup) {
    for (bool existedBefore : {false, true}) {
        SCOPED_TRACE(existedBefore);
        if (existedBefore) writeFile("DEZIDU.TMP", "old scratch\r\n");
        Platform fresh(terminal);
        terminal.type("x<Esc>");
        runProgram(fresh);
        // Both spellings are looked for, because where file names are case-sensitive an old
        // DEZIDU.TMP could remain beside a removed dezidu.tmp.
        EXPECT_FALSE(fileExists("dezidu.tmp"));
        EXPECT_FALSE(fileExists("DEZIDU.TMP"));
    }
}

TEST_F(RunTest, MissingSettingsFileIsCreatedWithTenEmptyLines) {
    auto end = runWith("x<Esc>");
    EXPECT_EQ(end.exitStatus, 0);
    std::string tenEmptyLines;
    for (int line = 0; line < 10; ++line) tenEmptyLines += "\r\n";
    EXPECT_EQ(readFile("dezidu.cfg"), tenEmptyLines);
}

TEST_F(RunTest, ExistingSettingsFileIsLeftAsItIs) {
    const std::string settings = settingsBytes();
    writeFile("dezidu.cfg", settings);
    runWith("x<Esc>");
    EXPECT_EQ(readFile("dezidu.cfg"), settings);
}

// The report of an unhandled error: "Error" and its number on a new line, light grey on black.
void expectErrorReport(const ProgramEnd& end, int number, const std::string& mentioned) {
    // Checks only what runProgram returns; what the report looks like on the screen is left to the
    // calling test.
    EXPECT_EQ(end.exitStatus, 1);
    EXPECT_TRUE(end.keepScreen);
    EXPECT_NE(end.errorLine.find("error " + std::to_string(number)), std::string::npos) << end.errorLine;
    EXPECT_NE(end.errorLine.find(mentioned), std::string::npos) << end.errorLine;
}

TEST_F(RunTest, ShortSettingsFileEndsWithError62) {
    // The file breaks off after six lines, and reading on past its end gives error 62, as it does
    // for a screen image that is too short.
    writeFile("dezidu.cfg", "=\r\n-\r\n12\r\n14\r\n11\r\nNEWS.TXT\r\n");
    auto end = runWith("x");
    expectErrorReport(end, 62, "dezidu.cfg");
    auto cursorRow = machine.console.cursor().row;
    // "Error 62" takes eight columns; the S in the ninth is left from the start-up image, so the
    // row was not cleared.
    EXPECT_EQ(screenRow(cursorRow).substr(0, 9), "Error 62S") << "printed from column 1 over what was there";
    EXPECT_EQ(attrAt(cursorRow, 1), 0x07);
}

TEST_F(RunTest, BadScreenImagesEndWithTheUnhandledErrorReport) {
    const struct {
        const char* name;
        const char* file;
        std::string bytes;  // empty name: the file is missing
        // This flag, not empty bytes, decides whether the file is written: the "empty file" case
        // has no bytes either but must exist.
        bool present;
        int number;
    } cases[] = {
        {"start-up image missing", "data1.dat", "", false, 53},
        {"menu image missing", "data2.dat", "", false, 53},
        {"wrong marker", "data1.dat", screenImage(filledScreen('S', 7), 0, 0xFE), true, 54},
        {"empty file", "data2.dat", "", true, 62},
        {"shorter than its header says", "data1.dat", screenImage(filledScreen('S', 7)).substr(0, 1000), true, 62},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Writes both images again, since the case before removed or spoiled one of them.
        SetUp();
        std::filesystem::remove(c.file);
        if (c.present) writeFile(c.file, c.bytes);
        // Each case has its own front end: where data1.dat fails the x stays unread, and a shared
        // one would hand it to the next case.
        HeadlessFrontEnd keys;
        Platform fresh(keys);
        keys.type("x");
        auto end = runProgram(fresh);
        expectErrorReport(end, c.number, c.file);
        // A missing image was looked for in the install's data folder too, and the line says so.
        if (!c.present) {
            EXPECT_TRUE(end.errorLine.ends_with("/share/dezidu)")) << end.errorLine;
        }
        auto row = fresh.console.cursor().row;
        auto text = fresh.screen.rowText(row);
        EXPECT_EQ(text.substr(0, text.find_last_not_of(' ') + 1), "Error " + std::to_string(c.number));
        EXPECT_EQ(fresh.screen.cell(row, 1).attr, 0x07);
        // The string_view makes this a comparison of the text; two const char pointers would be
        // compared by address.
        EXPECT_EQ(keys.keysLeft(), std::string_view(c.file) == "data1.dat" ? 1u : 0u)
            << "the start-up key is read only after the start-up image";
    }
}

TEST_F(RunTest, TheErrorReportStartsOnTheNextFreshLine) {
    // Where the last output left the cursor, and the rows the output and the report end up on.
    const struct {
        const char* name;
        ScreenPos at;
        std::string text;
        // Ten digits from column 71 fill the row to column 80. On row 5 the cursor is then already
        // at the start of row 6, and the report goes there, not to row 7. On row 25 the scroll
        // lifts the text to row 24 and the report takes row 25.
        int textRow, reportRow;
    } cases[] = {
        {"in the middle of a row", {5, 1}, "abc", 5, 6},
        {"ending in column 80, which moved to the next row", {5, 71}, "0123456789", 5, 6},
        // The move out of the bottom-right cell waits for output: the report makes it, and the
        // screen scrolls once.
        {"ending in the bottom-right cell", {25, 71}, "0123456789", 24, 25},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Platform fresh(terminal);
        fresh.console.locate(c.at.row, c.at.col);
        fresh.console.print(c.text);
        // The report is called directly, without runProgram, so that the cursor is exactly where
        // the case put it.
        reportUnhandledError(fresh, PlatformError(53, "test"));
        auto row = [&](int r) {
            auto text = fresh.screen.rowText(r);
            return text.substr(0, text.find_last_not_of(' ') + 1);
        };
        // The text must still stand where it was printed, with blanks before it: 70 of them for a
        // start in column 71.
        EXPECT_EQ(row(c.textRow), std::string(c.at.col - 1, ' ') + c.text);
        EXPECT_EQ(row(c.reportRow), "Error 53");
        EXPECT_EQ(fresh.screen.cell(c.reportRow, 1).attr, 0x07);
    }
}

// A front end on which the memory runs out while the program waits for its first key.
class MemoryRunsOutAtTheFirstKey final : public FrontEnd {
public:
    explicit MemoryRunsOutAtTheFirstKey(HeadlessFrontEnd& screen) : screen_(screen) {}
    void present(const ScreenMemory& screen, const CursorState& cursor) override { screen_.present(screen, cursor); }
    // Throws whatever the time limit, so the first wait for a key is where the run breaks off.
    std::string readKey(std::optional<Microseconds>) override { throw std::bad_alloc(); }
    LockFlags lockFlags() override { return {}; }
    bool lockFlagsChangeSilently() const override { return false; }
    void bell() override {}
    void tone(int, Microseconds) override {}
    void sleep(Microseconds) override {}
    CalendarDate today() override { return {1994, 3, 7}; }

private:
    // Not owned: the front end passed in must outlive this one.
    HeadlessFrontEnd& screen_;
};

TEST_F(RunTest, RunningOutOfMemoryEndsWithTheReportOfError7) {
    MemoryRunsOutAtTheFirstKey frontEnd(terminal);
    Platform starved(frontEnd);
    ProgramEnd end;
    // The bad_alloc has to come back as a ProgramEnd. If it escaped, end would hold nothing to
    // check, so the test stops here.
    ASSERT_NO_THROW(end = runProgram(starved));
    expectErrorReport(end, 7, "memory");
    EXPECT_EQ(starved.screen.rowText(1).substr(0, 8), "Error 7S") << "over the start-up screen, from column 1";
    EXPECT_EQ(starved.screen.cell(1, 1).attr, 0x07);
}

TEST_F(RunTest, ImageAtAnOffsetChangesOnlyItsCells) {
    // A row is 80 cells of 2 bytes, 160 in all: 160 * 2 skips two rows and 4 more bytes skip two
    // cells, which gives row 3, column 3. The four bytes fill two cells.
    writeFile("data1.dat", screenImage(std::string("AbCd"), 160 * 2 + 4));
    runUntilWaiting("");
    EXPECT_EQ(machine.screen.cell(3, 3), (Cell{'A', 'b'}));
    EXPECT_EQ(machine.screen.cell(3, 4), (Cell{'C', 'd'}));
    // The cells on either side keep the blank screen's character and colour, so the image did not
    // spill over its length.
    EXPECT_EQ(machine.screen.cell(3, 2), (Cell{' ', 0x07}));
    EXPECT_EQ(machine.screen.cell(3, 5), (Cell{' ', 0x07}));
}

}  // namespace
}  // namespace dezidu::testing
