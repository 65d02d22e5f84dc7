// Settings files that were edited by hand and went wrong: each is read by the field rule or
// refused with error 62, and the file itself is never changed by reading it.
#include <gtest/gtest.h>

#include "config/config_form.hpp"
#include "config/settings_file.hpp"
#include "platform/base/platform_error.hpp"
#include "support/test_machine.hpp"

namespace dezidu::testing {
namespace {

using BadSettingsTest = MachineTest;

TEST_F(BadSettingsTest, AFileThatEndsBeforeTheSeventhSettingIsError62AndStaysAsItWas) {
    const struct {
        const char* name;
        std::string bytes;
        int found;  // the settings read before the end
    } cases[] = {
        {"six lines", "=\r\n-\r\n12\r\n14\r\n11\r\nNEWS.TXT\r\n", 6},
        {"six lines, the last without its line end", "=\r\n-\r\n12\r\n14\r\n11\r\nNEWS.TXT", 6},
        {"six lines ending in LF", "=\n-\n12\n14\n11\nNEWS.TXT\n", 6},
        // A field opened by a double quote runs to the next one, across lines: here to the end.
        {"a quote opened in the third setting and never closed", "=\r\n-\r\n\"12\r\n14\r\n11\r\nNEWS.TXT\r\nNEWS.ANS\r\n", 3},
        {"seven lines after an end-of-file mark", "=\r\n\x1a-\r\n12\r\n14\r\n11\r\nNEWS.TXT\r\nNEWS.ANS\r\n", 1},
        {"empty", "", 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        writeFile("dezidu.cfg", c.bytes);
        Settings settings;
        try {
            loadSettings(machine.files, settings);
            ADD_FAILURE() << "read without an error";
        } catch (const PlatformError& error) {
            EXPECT_EQ(error.number(), err::inputPastEnd);
            // What is wrong and what to do, for the line the program leaves on standard error.
            EXPECT_EQ(error.detail(), "dezidu.cfg holds " + std::to_string(c.found) +
                                          " of its 7 settings: fix it by hand, or remove it to start with empty "
                                          "settings");
        }
        EXPECT_EQ(readFile("dezidu.cfg"), c.bytes);
    }
}

// A setting longer than any path: refused with its line, without reading the rest of it (a field
// of many megabytes is not taken into memory). One just within the bound is read.
TEST_F(BadSettingsTest, ASettingLongerThanAPathMayBeIsError62WithItsLine) {
    const std::string huge(50u << 20, '-');
    const std::string longest(4096, 'N');
    const struct {
        const char* name;
        std::string bytes;
        int line;  // 0: read
    } cases[] = {
        {"a divider of 50 MB", "=\r\n" + huge + "\r\n12\r\n14\r\n11\r\nNEWS.TXT\r\nNEWS.ANS\r\n", 2},
        {"a path one byte too long", "=\r\n-\r\n12\r\n14\r\n11\r\n" + longest + "N\r\nNEWS.ANS\r\n", 6},
        {"a quoted path one byte too long", "=\r\n-\r\n12\r\n14\r\n11\r\nNEWS.TXT\r\n\"" + longest + "N\"\r\n", 7},
        {"a last setting of 50 MB without a line end", "=\r\n-\r\n12\r\n14\r\n11\r\nNEWS.TXT\r\n" + huge, 7},
        {"a path of the longest length", "=\r\n-\r\n12\r\n14\r\n11\r\n" + longest + "\r\nNEWS.ANS\r\n", 0},
        {"a quoted path of the longest length", "=\r\n-\r\n12\r\n14\r\n11\r\nNEWS.TXT\r\n\"" + longest + "\"\r\n", 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        writeFile("dezidu.cfg", c.bytes);
        Settings settings;
        try {
            loadSettings(machine.files, settings);
            EXPECT_EQ(c.line, 0) << "read without an error";
            EXPECT_TRUE(settings.asciiPath == longest || settings.ansiPath == longest);
        } catch (const PlatformError& error) {
            EXPECT_NE(c.line, 0) << error.what();
            EXPECT_EQ(error.number(), err::inputPastEnd);
            EXPECT_EQ(error.detail(), "dezidu.cfg, line " + std::to_string(c.line) +
                                          ": the setting is longer than 4096 bytes, the longest a path may be: fix "
                                          "it by hand, or remove the file to start with empty settings");
        }
        EXPECT_EQ(readFile("dezidu.cfg"), c.bytes);
    }
}

TEST_F(BadSettingsTest, OddBytesAreReadAsTheyStand) {
    const struct {
        const char* name;
        std::string bytes;
        Settings expected;
    } cases[] = {
        {"bytes 0 and 255 as dividers", std::string("\0\r\n\xff\r\n12\r\n14\r\n11\r\nNEWS.TXT\r\nNEWS.ANS\r\n", 38),
         {std::string(1, '\0'), "\xff", "12", "14", "11", "NEWS.TXT", "NEWS.ANS"}},
        {"a colour of 99", "=\r\n-\r\n99\r\n14\r\n11\r\nNEWS.TXT\r\nNEWS.ANS\r\n",
         {"=", "-", "99", "14", "11", "NEWS.TXT", "NEWS.ANS"}},
        // In the last setting an unclosed quote takes the rest of the file, line ends included.
        {"a quote opened in the last setting and never closed", "=\r\n-\r\n12\r\n14\r\n11\r\nNEWS.TXT\r\n\"NEWS.ANS\r\n",
         {"=", "-", "12", "14", "11", "NEWS.TXT", "NEWS.ANS\r\n"}},
        {"a quoted setting with a comma", "\",\"\r\n-\r\n12\r\n14\r\n11\r\nNEWS.TXT\r\nNEWS.ANS\r\n",
         {",", "-", "12", "14", "11", "NEWS.TXT", "NEWS.ANS"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        writeFile("dezidu.cfg", c.bytes);
        Settings settings;
        loadSettings(machine.files, settings);
        EXPECT_EQ(settings, c.expected);
        EXPECT_EQ(readFile("dezidu.cfg"), c.bytes);
    }
}

TEST_F(BadSettingsTest, TheFormShowsOddSettingsAndSavesThemByteForByte) {
    Settings settings{std::string(1, '\0'), "\xff", "99", "14", "11", "NEWS.TXT", "NEWS.ANS"};
    terminal.type("s");
    runConfigForm(machine, settings);
    EXPECT_EQ(machine.screen.cell(1, 28).ch, 0);
    EXPECT_EQ(machine.screen.cell(2, 28).ch, 0xFF);
    EXPECT_EQ(screenRow(3), "3]. Character #1 Color   : 99");
    EXPECT_EQ(readFile("dezidu.cfg"), std::string("\0\r\n\xff\r\n99\r\n14\r\n11\r\nNEWS.TXT\r\nNEWS.ANS\r\n", 38));
}

}  // namespace
}  // namespace dezidu::testing
