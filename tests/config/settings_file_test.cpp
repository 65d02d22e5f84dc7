// The settings file dezidu.cfg: created when missing, seven lines after a save, read field by field.
#include <gtest/gtest.h>

#include <filesystem>

#include "config/settings_file.hpp"
#include "platform/base/platform_error.hpp"
#include "support/test_machine.hpp"

namespace dezidu {
namespace {

using testing::MachineTest;
using testing::readFile;
using testing::writeFile;
namespace fs = std::filesystem;

// The tests reach the file through machine.files, while readFile and writeFile set and check its
// raw bytes. Both use the same relative names, so they must resolve in the same current folder.
class SettingsFileTest : public MachineTest {};

// The seven values stand in the order of the file's lines, divider1 first and ansiPath seventh.
// They all differ, so a field read from or written to the wrong line shows up in a comparison. The
// named settings keep their defaults.
Settings filledSettings() {
    return {"=", "-", "12", "14", "7", "C:\\BBS\\NEWS.TXT", "C:\\BBS\\NEWS.ANS"};
}

TEST_F(SettingsFileTest, AMissingFileIsCreatedWithTenEmptyLinesAndGivesEmptySettings) {
    // Starting from filled fields proves that loading clears them; with empty ones the last check
    // would pass even if loading did nothing.
    Settings settings = filledSettings();
    loadSettings(machine.files, settings);
    EXPECT_EQ(readFile("dezidu.cfg"), "\r\n\r\n\r\n\r\n\r\n\r\n\r\n\r\n\r\n\r\n");
    EXPECT_EQ(settings, Settings{});
}

// Matters where file names are case sensitive: the lower-case name must still find the file in
// capitals.
TEST_F(SettingsFileTest, AFileSpelledInCapitalsIsTheSettingsFile) {
    writeFile("DEZIDU.CFG", "a\r\nb\r\n1\r\n2\r\n3\r\nX\r\nY\r\n");
    Settings settings;
    loadSettings(machine.files, settings);
    EXPECT_EQ(settings, (Settings{"a", "b", "1", "2", "3", "X", "Y"}));
    // It was found, so no second file was created beside it.
    EXPECT_EQ(std::distance(fs::directory_iterator("."), fs::directory_iterator()), 1);
}

TEST_F(SettingsFileTest, SaveWritesExactlySevenLinesEvenWhenFieldsAreEmpty) {
    // The ten empty lines of a new file are 20 bytes and the seven saved ones 14, so a save that
    // overwrote the start without shortening the file would fail here.
    writeFile("dezidu.cfg", "\r\n\r\n\r\n\r\n\r\n\r\n\r\n\r\n\r\n\r\n");
    saveSettings(machine.files, Settings{});
    EXPECT_EQ(readFile("dezidu.cfg"), "\r\n\r\n\r\n\r\n\r\n\r\n\r\n");

    // A second save over the first must replace it, not append to it.
    saveSettings(machine.files, filledSettings());
    EXPECT_EQ(readFile("dezidu.cfg"), "=\r\n-\r\n12\r\n14\r\n7\r\nC:\\BBS\\NEWS.TXT\r\nC:\\BBS\\NEWS.ANS\r\n");
}

TEST_F(SettingsFileTest, SavedSettingsReadBackUnchanged) {
    saveSettings(machine.files, filledSettings());
    Settings settings;
    loadSettings(machine.files, settings);
    EXPECT_EQ(settings, filledSettings());
}

// Each value is written so that reading gives it back: in double quotes where the reader would
// drop leading blanks or tabs, or end the setting at a comma.
TEST_F(SettingsFileTest, EveryValueThatFitsReadsBackAsSaved) {
    // The expected line is given as raw bytes without its line end. A tab calls for quotes even in
    // the middle of a value, while trailing blanks need none. The zero byte is built with a count
    // because a plain literal would end at it and give an empty string.
    const struct {
        std::string value;
        std::string line;
    } cases[] = {
        {"", ""},
        {" ", "\" \""},
        {"  lead", "\"  lead\""},
        {"trail  ", "trail  "},
        {",", "\",\""},
        {"C:\\NEWS,OLD.TXT", "\"C:\\NEWS,OLD.TXT\""},
        {"\t", "\"\t\""},
        {"a\tb", "\"a\tb\""},
        {std::string(1, '\0'), std::string(1, '\0')},
        {"\x1b", "\x1b"},
        {"\xff", "\xff"},
        {"/srv/bbs/news.txt", "/srv/bbs/news.txt"},
        {"'", "'"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.value));
        // Saving is only promised to give back values that pass this check, so a value that fails
        // it stops the test before the file is written.
        ASSERT_TRUE(fitsInSettingsFile(c.value));
        Settings saved = filledSettings();
        // The value goes into the first and the seventh line, so its quoting is tried both at the
        // start of the file and at the end of the fixed lines.
        saved.divider1 = c.value;
        saved.ansiPath = c.value;
        saveSettings(machine.files, saved);
        EXPECT_EQ(readFile("dezidu.cfg"), c.line + "\r\n-\r\n12\r\n14\r\n7\r\nC:\\BBS\\NEWS.TXT\r\n" + c.line + "\r\n");
        Settings settings;
        loadSettings(machine.files, settings);
        // Comparing all fields also catches a value that spills over: were C:\NEWS,OLD.TXT cut at
        // its comma, the fields after it could no longer match.
        EXPECT_EQ(settings, saved);
    }
}

TEST_F(SettingsFileTest, WhatNoLineCanHoldDoesNotFit) {
    // Double quotes and line ends mark where a value stops, and byte 26 ends the whole file, so no
    // way of writing these values would read back. One such byte anywhere in the value is enough.
    for (std::string value : {"\"", "a\"b", "\r", "a\nb", "\x1a"}) {
        SCOPED_TRACE(::testing::PrintToString(value));
        EXPECT_FALSE(fitsInSettingsFile(value));
    }
}

// As nano and vim write it: every line ends in LF alone.
TEST_F(SettingsFileTest, AFileWithLfLineEndsIsReadLikeOneWithCrLf) {
    writeFile("dezidu.cfg", "=\n-\n12\n14\n7\n/srv/bbs/news.txt\n/srv/bbs/news.ans\n");
    Settings settings;
    loadSettings(machine.files, settings);
    EXPECT_EQ(settings, (Settings{"=", "-", "12", "14", "7", "/srv/bbs/news.txt", "/srv/bbs/news.ans"}));
    // And with the last line end missing, or an empty divider line.
    writeFile("dezidu.cfg", "\n-\n12\n14\n7\nA\nB");
    // The same settings object is loaded again on purpose: its first field still holds "=" and
    // must become empty. The last value, B, ends with the file and still counts as the seventh
    // line.
    loadSettings(machine.files, settings);
    EXPECT_EQ(settings, (Settings{"", "-", "12", "14", "7", "A", "B"}));
}

TEST_F(SettingsFileTest, LeadingBlanksAreDroppedAndTrailingBlanksKept) {
    // Numbers are kept as text and follow the same rule as paths: "   8" becomes "8", but "14 "
    // keeps its blank.
    writeFile("dezidu.cfg", "  *  \r\n-\r\n   8\r\n14 \r\n7\r\n  NEWS.TXT\r\nNEWS.ANS  \r\n");
    Settings settings;
    loadSettings(machine.files, settings);
    EXPECT_EQ(settings, (Settings{"*  ", "-", "8", "14 ", "7", "NEWS.TXT", "NEWS.ANS  "}));
}

TEST_F(SettingsFileTest, TheEmptyLinesOfANewFileAreNotKept) {
    writeFile("dezidu.cfg", "1\r\n2\r\n3\r\n4\r\n5\r\n6\r\n7\r\n\r\n  \r\n\r\n");
    Settings settings;
    loadSettings(machine.files, settings);
    // The expected value has no moreLines, so lines eight to ten, one of them holding two blanks,
    // must leave nothing there. The save that follows therefore writes seven lines.
    EXPECT_EQ(settings, (Settings{"1", "2", "3", "4", "5", "6", "7"}));
    saveSettings(machine.files, settings);
    EXPECT_EQ(readFile("dezidu.cfg"), "1\r\n2\r\n3\r\n4\r\n5\r\n6\r\n7\r\n");
}

// The lines after the seventh: the named settings they set, and the lines kept as they stand,
// which a save writes back after the seven.
TEST_F(SettingsFileTest, TheLinesAfterTheSeventhAreReadAndSavedBackUnchanged) {
    const std::string seven = "=\r\n-\r\n12\r\n14\r\n7\r\nNEWS.TXT\r\nNEWS.ANS\r\n";
    // Builds each expected value from the seven fixed fields, so that a case states only what its
    // extra lines change. These fields must stay equal to the lines in `seven`. The parameter is
    // generic because each lambda passed in has a type of its own.
    auto with = [](auto change) {
        Settings s{"=", "-", "12", "14", "7", "NEWS.TXT", "NEWS.ANS"};
        change(s);
        return s;
    };
    const struct {
        const char* name;
        std::string after;       // the bytes after the seventh line
        Settings expected;
        std::string savedAfter;  // what a save writes after the seven lines
    } cases[] = {
        {"every known name",
         "html = /var/www/news.html\r\nfeed=/var/www/news.xml\r\nboard = The \x8e Board  \r\n"
         "url = https://bbs.example/news.html\r\nentries = 20\r\nice = on\r\n",
         with([](Settings& s) {
             s.htmlPath = "/var/www/news.html";
             s.feedPath = "/var/www/news.xml";
             // The value loses its trailing blanks here, while the same line in moreLines keeps
             // both, since a save must give back the sysop's line byte for byte.
             s.boardName = "The \x8e Board";
             s.boardUrl = "https://bbs.example/news.html";
             s.feedEntries = 20;
             s.ice = true;
             s.moreLines = {"html = /var/www/news.html", "feed=/var/www/news.xml", "board = The \x8e Board  ",
                            "url = https://bbs.example/news.html", "entries = 20", "ice = on"};
         }),
         "html = /var/www/news.html\r\nfeed=/var/www/news.xml\r\nboard = The \x8e Board  \r\n"
         "url = https://bbs.example/news.html\r\nentries = 20\r\nice = on\r\n"},
        {"LF line ends, names in capitals, tabs around",
         "HTML\t=\tpage.html\nIce = OFF\n",
         with([](Settings& s) {
             // Names and switch words match in either case, and tabs around the equals sign are
             // dropped. "Ice = OFF" only confirms the default, so ice is not set here. The kept
             // lines lose their LF and are saved with CR LF.
             s.htmlPath = "page.html";
             s.moreLines = {"HTML\t=\tpage.html", "Ice = OFF"};
         }),
         "HTML\t=\tpage.html\r\nIce = OFF\r\n"},
        {"comments, blank lines between and lines it cannot read are kept; blank lines at the end are not",
         "# the web\r\n\r\nhtml = a.html\r\nwhat is this\r\nentries = many\r\ncolour = 3\r\n\r\n \r\n",
         with([](Settings& s) {
             // "entries = many" leaves feedEntries at its default, yet the line is kept. The blank
             // line in the middle becomes an empty element; the two at the end vanish.
             s.htmlPath = "a.html";
             s.moreLines = {"# the web", "", "html = a.html", "what is this", "entries = many", "colour = 3"};
         }),
         "# the web\r\n\r\nhtml = a.html\r\nwhat is this\r\nentries = many\r\ncolour = 3\r\n"},
        {"a later line of one name counts; an empty value unsets",
         "board = Old\r\nboard = New\r\nhtml = a.html\r\nhtml =\r\n",
         with([](Settings& s) {
             // "html =" takes back the a.html of the line before it, so htmlPath stays at its
             // default. Overridden lines are still kept and saved.
             s.boardName = "New";
             s.moreLines = {"board = Old", "board = New", "html = a.html", "html ="};
         }),
         "board = Old\r\nboard = New\r\nhtml = a.html\r\nhtml =\r\n"},
        {"the last line without its line end; byte 26 ends the file",
         "entries = 7\r\nice = on\x1a" "entries = 9\r\n",
         with([](Settings& s) {
             // Nothing after byte 26 is read, so entries stays 7 and not 9, and the save drops
             // both that byte and what followed it. The literal in the input is split there
             // because the "e" of entries would otherwise be taken as a hex digit of the escape.
             s.feedEntries = 7;
             s.ice = true;
             s.moreLines = {"entries = 7", "ice = on"};
         }),
         "entries = 7\r\nice = on\r\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        writeFile("dezidu.cfg", seven + c.after);
        Settings settings;
        settings.feedEntries = 3;  // loading sets every named setting, to its default if no line names it
        settings.ice = true;
        settings.boardName = "stale";
        loadSettings(machine.files, settings);
        EXPECT_EQ(settings, c.expected);
        saveSettings(machine.files, settings);
        EXPECT_EQ(readFile("dezidu.cfg"), seven + c.savedAfter);
        // A fresh object shows that what was saved reads back alike, without help from values
        // loaded before.
        Settings again;
        loadSettings(machine.files, again);
        EXPECT_EQ(again, settings);
    }
}

TEST_F(SettingsFileTest, AFileOfFewerThanSevenSettingsIsInputPastEnd) {
    // Six lines, six lines with the seventh hidden behind byte 26, and an empty file. The last
    // differs from a missing file, which is created instead of refused.
    for (const char* bytes : {"1\r\n2\r\n3\r\n4\r\n5\r\n6\r\n", "1\r\n2\r\n3\r\n4\r\n5\r\n6\r\n\x1a" "7\r\n", ""}) {
        SCOPED_TRACE(::testing::PrintToString(std::string(bytes)));
        writeFile("dezidu.cfg", bytes);
        Settings settings;
        try {
            loadSettings(machine.files, settings);
            // Reached only if the load returns normally. It records the failure and lets the
            // remaining cases run.
            ADD_FAILURE() << "no error";
        } catch (const PlatformError& e) {
            EXPECT_EQ(e.number(), err::inputPastEnd);
        }
    }
}

TEST_F(SettingsFileTest, SavingReplacesTheFileInOneStepKeepingItsPermissionsAndLink) {
    fs::create_directory("real");
    writeFile("real/dezidu.cfg", "old\r\n");
    // Read and write for the owner and read for the group, a mode set explicitly so that keeping
    // it can be told from a new file's default mode.
    fs::permissions("real/dezidu.cfg", fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
    fs::create_symlink("real/dezidu.cfg", "dezidu.cfg");

    saveSettings(machine.files, filledSettings());

    // Renaming a new file onto the link's own name would turn the link into a plain file; the
    // replacement has to happen where the link points.
    EXPECT_TRUE(fs::is_symlink("dezidu.cfg"));
    EXPECT_EQ(readFile("real/dezidu.cfg"), "=\r\n-\r\n12\r\n14\r\n7\r\nC:\\BBS\\NEWS.TXT\r\nC:\\BBS\\NEWS.ANS\r\n");
    EXPECT_EQ(fs::status("real/dezidu.cfg").permissions(),
              fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
    // Nothing but the settings file is left beside it.
    int entries = 0;
    // A temporary file left over from the replacement would make this count 2.
    for ([[maybe_unused]] const auto& entry : fs::directory_iterator("real")) ++entries;
    EXPECT_EQ(entries, 1);
}

}  // namespace
}  // namespace dezidu
