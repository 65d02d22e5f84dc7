// The settings file dezidu.cfg: created when missing, seven lines after a save, read field by field.
#include <gtest/gtest.h>

#include <filesystem>

#include "config/settings_file.hpp"
#include "platform/files/platform_error.hpp"
#include "support/test_machine.hpp"

namespace dezidu {
namespace {

using testing::MachineTest;
using testing::readFile;
using testing::writeFile;
namespace fs = std::filesystem;

class SettingsFileTest : public MachineTest {};

Settings filledSettings() {
    return {"=", "-", "12", "14", "7", "C:\\BBS\\NEWS.TXT", "C:\\BBS\\NEWS.ANS"};
}

TEST_F(SettingsFileTest, AMissingFileIsCreatedWithTenEmptyLinesAndGivesEmptySettings) {
    Settings settings = filledSettings();
    loadSettings(machine, settings);
    EXPECT_EQ(readFile("dezidu.cfg"), "\r\n\r\n\r\n\r\n\r\n\r\n\r\n\r\n\r\n\r\n");
    EXPECT_EQ(settings, Settings{});
}

TEST_F(SettingsFileTest, AFileSpelledInCapitalsIsTheSettingsFile) {
    writeFile("DEZIDU.CFG", "a\r\nb\r\n1\r\n2\r\n3\r\nX\r\nY\r\n");
    Settings settings;
    loadSettings(machine, settings);
    EXPECT_EQ(settings, (Settings{"a", "b", "1", "2", "3", "X", "Y"}));
    // It was found, so no second file was created beside it.
    EXPECT_EQ(std::distance(fs::directory_iterator("."), fs::directory_iterator()), 1);
}

TEST_F(SettingsFileTest, SaveWritesExactlySevenLinesEvenWhenFieldsAreEmpty) {
    writeFile("dezidu.cfg", "\r\n\r\n\r\n\r\n\r\n\r\n\r\n\r\n\r\n\r\n");
    saveSettings(machine, Settings{});
    EXPECT_EQ(readFile("dezidu.cfg"), "\r\n\r\n\r\n\r\n\r\n\r\n\r\n");

    saveSettings(machine, filledSettings());
    EXPECT_EQ(readFile("dezidu.cfg"), "=\r\n-\r\n12\r\n14\r\n7\r\nC:\\BBS\\NEWS.TXT\r\nC:\\BBS\\NEWS.ANS\r\n");
}

TEST_F(SettingsFileTest, SavedSettingsReadBackUnchanged) {
    saveSettings(machine, filledSettings());
    Settings settings;
    loadSettings(machine, settings);
    EXPECT_EQ(settings, filledSettings());
}

TEST_F(SettingsFileTest, ABlankDividerIsSavedAsOneBlankAndReadBackEmpty) {
    Settings saved = filledSettings();
    saved.divider1 = " ";
    saveSettings(machine, saved);
    EXPECT_EQ(readFile("dezidu.cfg"), " \r\n-\r\n12\r\n14\r\n7\r\nC:\\BBS\\NEWS.TXT\r\nC:\\BBS\\NEWS.ANS\r\n");
    Settings settings;
    loadSettings(machine, settings);
    EXPECT_EQ(settings.divider1, "");
    EXPECT_EQ(settings.divider2, "-");
}

TEST_F(SettingsFileTest, LeadingBlanksAreDroppedAndTrailingBlanksKept) {
    writeFile("dezidu.cfg", "  *  \r\n-\r\n   8\r\n14 \r\n7\r\n  NEWS.TXT\r\nNEWS.ANS  \r\n");
    Settings settings;
    loadSettings(machine, settings);
    EXPECT_EQ(settings, (Settings{"*  ", "-", "8", "14 ", "7", "NEWS.TXT", "NEWS.ANS  "}));
}

TEST_F(SettingsFileTest, OnlyTheFirstSevenLinesOfANewFileAreRead) {
    writeFile("dezidu.cfg", "1\r\n2\r\n3\r\n4\r\n5\r\n6\r\n7\r\n8\r\n9\r\n10\r\n");
    Settings settings;
    loadSettings(machine, settings);
    EXPECT_EQ(settings, (Settings{"1", "2", "3", "4", "5", "6", "7"}));
    saveSettings(machine, settings);
    EXPECT_EQ(readFile("dezidu.cfg"), "1\r\n2\r\n3\r\n4\r\n5\r\n6\r\n7\r\n");
}

TEST_F(SettingsFileTest, AFileOfFewerThanSevenSettingsIsInputPastEnd) {
    for (const char* bytes : {"1\r\n2\r\n3\r\n4\r\n5\r\n6\r\n", "1\r\n2\r\n3\r\n4\r\n5\r\n6\r\n\x1a" "7\r\n", ""}) {
        SCOPED_TRACE(::testing::PrintToString(std::string(bytes)));
        writeFile("dezidu.cfg", bytes);
        Settings settings;
        try {
            loadSettings(machine, settings);
            ADD_FAILURE() << "no error";
        } catch (const PlatformError& e) {
            EXPECT_EQ(e.number(), err::inputPastEnd);
        }
    }
}

TEST_F(SettingsFileTest, SavingReplacesTheFileInOneStepKeepingItsPermissionsAndLink) {
    fs::create_directory("real");
    writeFile("real/dezidu.cfg", "old\r\n");
    fs::permissions("real/dezidu.cfg", fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
    fs::create_symlink("real/dezidu.cfg", "dezidu.cfg");

    saveSettings(machine, filledSettings());

    EXPECT_TRUE(fs::is_symlink("dezidu.cfg"));
    EXPECT_EQ(readFile("real/dezidu.cfg"), "=\r\n-\r\n12\r\n14\r\n7\r\nC:\\BBS\\NEWS.TXT\r\nC:\\BBS\\NEWS.ANS\r\n");
    EXPECT_EQ(fs::status("real/dezidu.cfg").permissions(),
              fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
    // Nothing but the settings file is left beside it.
    int entries = 0;
    for ([[maybe_unused]] const auto& entry : fs::directory_iterator("real")) ++entries;
    EXPECT_EQ(entries, 1);
}

}  // namespace
}  // namespace dezidu
