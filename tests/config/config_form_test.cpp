// The settings form: what it shows, and what each key and answer does to the settings.
#include <gtest/gtest.h>

#include "config/config_form.hpp"
#include "config/settings_file.hpp"
#include "platform/machine/cp437.hpp"
#include "platform/machine/key_codes.hpp"
#include "support/test_machine.hpp"

namespace dezidu {
namespace {

using testing::MachineTest;
using testing::readFile;
using testing::writeFile;

constexpr int kYellow = 14, kLightRed = 12, kWhite = 15, kLightGreen = 10;

const Settings kInFile{"=", "-", "12", "14", "7", "C:\\BBS\\NEWS.TXT", "C:\\BBS\\NEWS.ANS"};
const char* const kFileBytes = "=\r\n-\r\n12\r\n14\r\n7\r\nC:\\BBS\\NEWS.TXT\r\nC:\\BBS\\NEWS.ANS\r\n";

class ConfigFormTest : public MachineTest {
protected:
    Settings settings = kInFile;

    void SetUp() override { writeFile("dezidu.cfg", kFileBytes); }

    void runForm(std::string_view script) {
        terminal.type(script);
        runConfigForm(machine, settings);
        EXPECT_EQ(terminal.keysLeft(), 0u) << "the form ended before its keys were used";
    }
    // Runs the form until it waits for a key the script does not have; the last frame shows that moment.
    void runFormUntilItWaits(std::string_view script) {
        terminal.type(script);
        EXPECT_THROW(runConfigForm(machine, settings), ScriptExhausted);
    }
    std::uint8_t shownAttr(int row, int col) const { return terminal.screen().cell(row, col).attr; }
    char shownChar(int row, int col) const { return static_cast<char>(terminal.screen().cell(row, col).ch); }
};

TEST_F(ConfigFormTest, ShowsTheSevenSettingsUnderTheirLabelsAndAsksForACommand) {
    runFormUntilItWaits("");
    const char* expected[] = {
        "1]. Divider character #1 : =",
        "2]. Divider character #2 : -",
        "3]. Character #1 Color   : 12",
        "4]. Character #2 Color   : 14",
        "5]. News Text Color      : 7",
        "6]. ASCII News File Path : C:\\BBS\\NEWS.TXT",
        "7]. ANSI News File Path  : C:\\BBS\\NEWS.ANS",
    };
    for (int row = 1; row <= 7; ++row) {
        EXPECT_EQ(terminal.row(row), expected[row - 1]);
        EXPECT_EQ(shownAttr(row, 1), kYellow);
        EXPECT_EQ(shownAttr(row, 27), kYellow);  // the label's last blank
        EXPECT_EQ(shownAttr(row, 28), kLightRed);
    }
    EXPECT_EQ(terminal.row(8), "");
    EXPECT_EQ(terminal.row(9), "");
    EXPECT_EQ(terminal.row(10), "Select a number to edit, [S]ave, or [C]ancel ]>");
    EXPECT_EQ(shownAttr(10, 1), kWhite);
    EXPECT_EQ(terminal.cursor().pos, (ScreenPos{10, 49}));
    EXPECT_EQ(machine.console.attribute(), kLightGreen);  // the key is echoed in light green
    EXPECT_EQ(terminal.bells(), 0);
}

TEST_F(ConfigFormTest, TheCommandKeyIsUpperCasedAndEchoed) {
    runForm("s");
    EXPECT_EQ(screenRow(10), "Select a number to edit, [S]ave, or [C]ancel ]> S");
    EXPECT_EQ(attrAt(10, 49), kLightGreen);
}

// In memory the settings differ from the file, so Save and Cancel can be told apart.
TEST_F(ConfigFormTest, CommandKeys) {
    const Settings inMemory{"*", "+", "1", "2", "3", "A.TXT", "A.ANS"};
    const char* const inMemoryBytes = "*\r\n+\r\n1\r\n2\r\n3\r\nA.TXT\r\nA.ANS\r\n";
    struct Case {
        const char* script;
        int bells;
        bool saved;
    } cases[] = {
        {"S", 0, true},    {"s", 0, true},     {"C", 0, false},  {"c", 0, false},
        {"0s", 1, true},   {"8s", 1, true},    {"9c", 1, false}, {"x<F2><Enter><Esc>s", 4, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.script);
        writeFile("dezidu.cfg", kFileBytes);
        settings = inMemory;
        int bellsBefore = terminal.bells();
        runForm(c.script);
        EXPECT_EQ(terminal.bells() - bellsBefore, c.bells);
        EXPECT_EQ(settings, c.saved ? inMemory : kInFile);
        EXPECT_EQ(readFile("dezidu.cfg"), c.saved ? inMemoryBytes : kFileBytes);
    }
}

TEST_F(ConfigFormTest, ColourAnswers) {
    struct Case {
        const char* answer;
        const char* stored;
        int bells;
    } cases[] = {
        {"7.9", "7", 0}, {" 7", "7", 0}, {"15.5", "15", 0}, {"1", "1", 0},  {"15", "15", 0},
        {"12,3", "12", 0}, {"0", "5", 1}, {"16", "5", 1},   {"-3", "5", 1}, {"abc", "5", 1},
        {"", "5", 1},    {"0.9", "5", 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string("answer \"") + c.answer + "\"");
        settings.divider1Colour = "5";
        int bellsBefore = terminal.bells();
        runForm(std::string("3") + c.answer + "<Enter>s");
        EXPECT_EQ(settings.divider1Colour, c.stored);
        EXPECT_EQ(terminal.bells() - bellsBefore, c.bells);
        EXPECT_EQ(settings.divider2Colour, "14");
        EXPECT_EQ(settings.textColour, "7");
    }
}

TEST_F(ConfigFormTest, EachColourKeyChangesItsOwnSetting) {
    runForm("39<Enter>410<Enter>511<Enter>s");
    EXPECT_EQ(settings.divider1Colour, "9");
    EXPECT_EQ(settings.divider2Colour, "10");
    EXPECT_EQ(settings.textColour, "11");
    // The form was drawn again after the last answer and shows the new values.
    EXPECT_EQ(screenRow(3), "3]. Character #1 Color   : 9");
    EXPECT_EQ(screenRow(5), "5]. News Text Color      : 11");
}

TEST_F(ConfigFormTest, TheColourPromptShowsEveryColourInItsOwnColour) {
    runFormUntilItWaits("38");
    EXPECT_EQ(terminal.row(10), "Select a number to edit, [S]ave, or [C]ancel ]> 3");
    EXPECT_EQ(terminal.row(11), "");
    EXPECT_EQ(terminal.row(12), " 1  2  3  4  5  6  7  8  9  10  11  12  13  14  15");
    for (int colour = 1; colour <= 9; ++colour) {
        int col = 3 * colour - 2;  // " c " in columns col to col + 2
        for (int i = 0; i < 3; ++i) EXPECT_EQ(shownAttr(12, col + i), colour) << "colour " << colour;
    }
    for (int colour = 10; colour <= 15; ++colour) {
        int col = 28 + 4 * (colour - 10);  // " cc " in columns col to col + 3; 15 has no blank after it
        for (int i = 0; i < (colour == 15 ? 3 : 4); ++i) EXPECT_EQ(shownAttr(12, col + i), colour) << "colour " << colour;
    }
    EXPECT_EQ(shownAttr(12, 51), 7);  // nothing printed after " 15": still the cleared light grey
    EXPECT_EQ(terminal.row(13), "");
    EXPECT_EQ(terminal.row(14), "");
    EXPECT_EQ(terminal.row(15), "Enter number of color you would like (see above) ]> 8");
    EXPECT_EQ(shownAttr(15, 1), kYellow);
    EXPECT_EQ(shownAttr(15, 53), kLightRed);  // the answer
}

TEST_F(ConfigFormTest, DividerKeysAreStoredAsPressed) {
    struct Case {
        const char* script;
        std::string Settings::*setting;
        std::string stored;
    } cases[] = {
        {"1a", &Settings::divider1, "a"},
        {"2a", &Settings::divider2, "a"},
        {"1 ", &Settings::divider1, " "},
        {"1s", &Settings::divider1, "s"},  // a command letter is only a divider here
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.script);
        settings = kInFile;
        runForm(std::string(c.script) + "S");
        EXPECT_EQ(settings.*c.setting, c.stored);
        Settings others = settings;
        others.*c.setting = kInFile.*c.setting;
        EXPECT_EQ(others, kInFile);
    }
}

// Whatever divider the form takes comes back the same from the saved file: on Cancel, which
// reads the file again, and on the next start.
TEST_F(ConfigFormTest, EveryDividerTheFormTakesReadsBackAsSaved) {
    const char* keys[] = {"a", "s", " ", ",", "<Tab>", "'", "\\", "<lt>", "<Esc>", "<BS>", "<^A>", "<^Y>",
                          "<x82>", "<xB0>", "<xFF>"};
    for (const char* key : keys) {
        SCOPED_TRACE(key);
        writeFile("dezidu.cfg", kFileBytes);
        settings = kInFile;
        int bellsBefore = terminal.bells();
        runForm(std::string("2") + key + "S");
        const auto pressed = parseKeyScript(key);
        EXPECT_EQ(settings.divider2, pressed);
        EXPECT_EQ(terminal.bells(), bellsBefore);

        runForm("C");
        EXPECT_EQ(settings.divider2, pressed);
        Settings started;
        loadSettings(machine.files, started);
        Settings expected = kInFile;
        expected.divider2 = pressed;
        EXPECT_EQ(started, expected);
    }
}

// What no line of the settings file can hold: a double quote, a line end, the end-of-file mark
// and the two bytes of an extended key.
TEST_F(ConfigFormTest, ADividerTheFileCannotHoldRingsTheBellAndChangesNothing) {
    const char* keys[] = {"\"", "<Enter>", "<x0A>", "<^Z>", "<F2>", "<Up>", "<Del>", "<F10>"};
    for (const char* key : keys) {
        SCOPED_TRACE(key);
        writeFile("dezidu.cfg", kFileBytes);
        settings = kInFile;
        int bellsBefore = terminal.bells();
        runFormUntilItWaits(std::string("1") + key);
        EXPECT_EQ(terminal.bells(), bellsBefore + 1);
        EXPECT_EQ(settings, kInFile);
        // The form is shown again, with the divider as it was.
        EXPECT_EQ(terminal.row(1), "1]. Divider character #1 : =");
        EXPECT_EQ(terminal.row(10), "Select a number to edit, [S]ave, or [C]ancel ]>");
        runForm("S");
        EXPECT_EQ(readFile("dezidu.cfg"), kFileBytes);
    }
}

TEST_F(ConfigFormTest, TheDividerPromptsAskInWhiteAndEchoTheKey) {
    runFormUntilItWaits("1");
    EXPECT_EQ(terminal.row(12), "Enter first divider character ]>");
    EXPECT_EQ(shownAttr(12, 1), kWhite);
    EXPECT_EQ(terminal.cursor().pos, (ScreenPos{12, 34}));
    EXPECT_EQ(machine.console.attribute(), kLightGreen);

    runFormUntilItWaits("2#");
    // After the echo of # and a line end the form was drawn again: the new value shows.
    EXPECT_EQ(terminal.row(2), "2]. Divider character #2 : #");
}

// The path keeps the case it was typed in: case matters to the file system.
TEST_F(ConfigFormTest, PathAnswers) {
    struct Case {
        const char* script;
        std::string Settings::*setting;
        const char* stored;
    } cases[] = {
        {"6  c:\\bbs\\news.txt  <Enter>", &Settings::asciiPath, "c:\\bbs\\news.txt"},
        {"7c:\\news,old.txt<Enter>", &Settings::ansiPath, "c:\\news"},
        {"6<Enter>", &Settings::asciiPath, ""},
        {"7   <Enter>", &Settings::ansiPath, ""},
        {"6\"  news, old.txt \"<Enter>", &Settings::asciiPath, "news, old.txt"},
        {"6/srv/bbs/News.txt<Enter>", &Settings::asciiPath, "/srv/bbs/News.txt"},
        {"7/srv/bbs/ärger.ans<Enter>", &Settings::ansiPath, "/srv/bbs/\x84rger.ans"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.script);
        settings = kInFile;
        auto script = std::string(c.script) + "S";
        // The test names the non-ASCII key by its UTF-8 spelling; the keyboard gives CP437 bytes.
        terminal.pressKeys(parseKeyScript(utf8ToCp437(script)));
        runConfigForm(machine, settings);
        EXPECT_EQ(settings.*c.setting, c.stored);

        // Read back from the saved file, the same path.
        Settings started;
        loadSettings(machine.files, started);
        EXPECT_EQ(started.*c.setting, c.stored);
    }
}

// A path with a double quote inside cannot be saved so that it reads back: the bell, and the
// path stays as it was.
TEST_F(ConfigFormTest, APathWithADoubleQuoteRingsTheBellAndChangesNothing) {
    // (A leading double quote opens a quoted answer, which ends at the next one.)
    for (const char* answer : {"news\"old.txt", "a\"", "  /srv/\"bbs\"/news.txt"}) {
        SCOPED_TRACE(answer);
        settings = kInFile;
        int bellsBefore = terminal.bells();
        runForm(std::string("6") + answer + "<Enter>S");
        EXPECT_EQ(terminal.bells(), bellsBefore + 1);
        EXPECT_EQ(settings, kInFile);
        EXPECT_EQ(readFile("dezidu.cfg"), kFileBytes);
    }
}

TEST_F(ConfigFormTest, ThePathPromptsAskInWhiteAndEchoInGreen) {
    runFormUntilItWaits("6x");
    EXPECT_EQ(terminal.row(12), "Enter full path to ASCII news file ]> x");
    EXPECT_EQ(shownAttr(12, 1), kWhite);
    EXPECT_EQ(shownAttr(12, 39), kLightGreen);

    runFormUntilItWaits("7");
    EXPECT_EQ(terminal.row(12), "Enter full path to ANSI news file ]>");
}

TEST_F(ConfigFormTest, CancelReadsTheFileAgainAndTheNextVisitShowsItsValues) {
    runForm("1x6other.txt<Enter>c");
    EXPECT_EQ(settings, kInFile);
    EXPECT_EQ(readFile("dezidu.cfg"), kFileBytes);

    runFormUntilItWaits("");
    EXPECT_EQ(terminal.row(1), "1]. Divider character #1 : =");
    EXPECT_EQ(terminal.row(6), "6]. ASCII News File Path : C:\\BBS\\NEWS.TXT");
}

TEST_F(ConfigFormTest, CancelCreatesAMissingFileAndGivesEmptySettings) {
    std::filesystem::remove("dezidu.cfg");
    runForm("c");
    EXPECT_EQ(settings, Settings{});
    EXPECT_EQ(readFile("dezidu.cfg"), "\r\n\r\n\r\n\r\n\r\n\r\n\r\n\r\n\r\n\r\n");
}

TEST_F(ConfigFormTest, SaveDoesNotReadTheFileBack) {
    // A comma and a blank as dividers are saved in double quotes, and the form keeps them.
    runForm("1,2 s");
    EXPECT_EQ(readFile("dezidu.cfg"), "\",\"\r\n\" \"\r\n12\r\n14\r\n7\r\nC:\\BBS\\NEWS.TXT\r\nC:\\BBS\\NEWS.ANS\r\n");
    EXPECT_EQ(settings.divider1, ",");
    EXPECT_EQ(settings.divider2, " ");

    runFormUntilItWaits("");
    EXPECT_EQ(terminal.row(1), "1]. Divider character #1 : ,");
    EXPECT_EQ(shownChar(2, 28), ' ');
}

// The lines after the seventh are shown under the seven, as they stand, and saved unchanged.
TEST_F(ConfigFormTest, TheLinesAfterTheSeventhAreShownAndSavedUnchanged) {
    const std::string more = "html = /var/www/news.html\r\n# the feed\r\nfeed = news.xml\r\nsomething odd\r\n";
    writeFile("dezidu.cfg", kFileBytes + more);
    loadSettings(machine.files, settings);
    runFormUntilItWaits("");
    EXPECT_EQ(terminal.row(7), "7]. ANSI News File Path  : C:\\BBS\\NEWS.ANS");
    EXPECT_EQ(terminal.row(8), "html = /var/www/news.html");
    EXPECT_EQ(terminal.row(9), "# the feed");
    EXPECT_EQ(terminal.row(10), "feed = news.xml");
    EXPECT_EQ(terminal.row(11), "something odd");
    EXPECT_EQ(shownAttr(8, 1), 7);
    EXPECT_EQ(terminal.row(14), "Select a number to edit, [S]ave, or [C]ancel ]>");

    runForm("6x.txt<Enter>s");
    EXPECT_EQ(readFile("dezidu.cfg"), "=\r\n-\r\n12\r\n14\r\n7\r\nx.txt\r\nC:\\BBS\\NEWS.ANS\r\n" + more);
}

TEST_F(ConfigFormTest, ManyLinesAfterTheSeventhAreShownInPartAndAllSaved) {
    std::string more;
    for (int i = 1; i <= 12; ++i) more += "# note " + std::to_string(i) + "\r\n";
    more += "board = " + std::string(100, 'B') + "\r\n";
    writeFile("dezidu.cfg", kFileBytes + more);
    loadSettings(machine.files, settings);
    runFormUntilItWaits("");
    EXPECT_EQ(terminal.row(8), "# note 1");
    EXPECT_EQ(terminal.row(14), "# note 7");
    EXPECT_EQ(terminal.row(15), "... and 6 more lines of dezidu.cfg, kept as they are");
    EXPECT_EQ(terminal.row(18), "Select a number to edit, [S]ave, or [C]ancel ]>");

    // A line too long for a row is cut to one.
    settings.moreLines = {settings.moreLines.back()};
    runFormUntilItWaits("");
    EXPECT_EQ(terminal.row(8), "board = " + std::string(71, 'B'));
    EXPECT_EQ(terminal.row(9), "");

    runForm("s");
    EXPECT_EQ(readFile("dezidu.cfg"), std::string(kFileBytes) + "board = " + std::string(100, 'B') + "\r\n");
}

}  // namespace
}  // namespace dezidu
