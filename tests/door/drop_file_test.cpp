// The drop files of the board packages read as the callers they describe, and every drop file
// that cannot be used refused with the line that is wrong.
#include "door/drop_file.hpp"

#include <gtest/gtest.h>

#include "door/drop_files.hpp"
#include "platform/base/platform_error.hpp"
#include "platform/files/file_system.hpp"
#include "support/test_machine.hpp"

namespace dezidu::testing {
namespace {

TEST(DropFile, TheFieldsOfEachFormAsTheBoardsWriteThem) {
    using Format = DropFileCaller::Format;
    // A row overrides only the fields it is about. A screen length of 23 is taken as it is, while
    // 0, or a DOOR32.SYS, gives 24 rows.
    const struct {
        const char* what;
        std::string file;
        Format format;
        std::string name;
        std::optional<CalendarDate> lastCall;
        long seconds;
        bool ansi;
        int rows;
        std::optional<int> socket;
    } cases[] = {
        {"52 lines, CR LF, MM/DD/YY", doorSys(), Format::doorSys, "Jane Doe", CalendarDate{1988, 3, 14}, 7560, true, 23, {}},
        {"31 lines, LF, MM-DD-YYYY, plain, fewer seconds than minutes", doorSys({{17, "12-25-2026"}, {20, "NG"}, {21, "0"}, {18, "90"}}, 31, "\n"),
         Format::doorSys, "Jane Doe", CalendarDate{2026, 12, 25}, 90, false, 24, {}},
        {"MM-DD-YY of this century, no seconds", doorSys({{17, "02-29-24"}, {18, ""}}), Format::doorSys, "Jane Doe",
         CalendarDate{2024, 2, 29}, 7560, true, 23, {}},
        {"7E caller, lower-case graphics and port, blanks round the name", doorSys({{1, "com0:"}, {20, "7e"}, {10, "  Ann  "}}),
         Format::doorSys, "Ann", CalendarDate{1988, 3, 14}, 7560, false, 23, {}},
        {"RIP is ANSI, minutes below zero are none", doorSys({{20, "RIP"}, {19, "-3"}}), Format::doorSys, "Jane Doe",
         CalendarDate{1988, 3, 14}, 0, true, 23, {}},
        {"DOOR32.SYS local, ANSI", door32Sys(0), Format::door32Sys, "Jane Doe", std::nullopt, 7560, true, 24, {}},
        {"DOOR32.SYS socket, ASCII, LF", door32Sys(2, 7, {{10, "0"}, {9, "5"}}, "\n"), Format::door32Sys, "Jane Doe",
         std::nullopt, 300, false, 24, 7},
        {"DOOR32.SYS Avatar counts as ANSI", door32Sys(1, 3, {{10, "2"}}), Format::door32Sys, "Jane Doe", std::nullopt,
         7560, true, 24, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        auto caller = parseDropFile(c.file);
        EXPECT_EQ(caller.format, c.format);
        EXPECT_EQ(caller.name, c.name);
        // Two-digit years land in either century: 88 reads as 1988, 24 as 2024. A DOOR32.SYS
        // yields no date at all.
        EXPECT_EQ(caller.lastCall, c.lastCall);
        // The smaller of seconds and minutes wins, and never less than zero: 90 seconds against
        // 126 minutes gives 90, -3 minutes against 7560 seconds gives 0. With the seconds empty,
        // the minutes alone count: 126 * 60 = 7560.
        EXPECT_EQ(caller.secondsLeft, c.seconds);
        EXPECT_EQ(caller.ansi, c.ansi);
        EXPECT_EQ(caller.screenRows, c.rows);
        // Only comm type 2 hands over a socket; type 1 with handle 3 has to leave this empty.
        EXPECT_EQ(caller.socket, c.socket);
    }
}

TEST(DropFile, AnEmptyNameLeavesTheRecordNumber) {
    auto door = parseDropFile(doorSys({{10, ""}, {26, "17"}}));
    EXPECT_EQ(door.name, "");
    EXPECT_EQ(door.recordNumber, 17);
    auto door32 = parseDropFile(door32Sys(0, 0, {{6, " "}, {5, "4"}}));
    EXPECT_EQ(door32.recordNumber, 4);
}

TEST(DropFile, WhatCannotBeUsedNamesItsLine) {
    std::string junk;
    // 131 is odd, so each run of 256 bytes holds every byte value once, NUL, CR and LF included,
    // and the junk is the same on each run.
    for (int i = 0; i < 3000; ++i) junk += static_cast<char>((i * 131 + 7) % 256);
    const struct {
        const char* what;
        std::string file;
        int line;
        std::string found;
    } cases[] = {
        {"empty", "", 1, ""},
        {"binary junk", junk, 1, ""},
        {"a DOOR.SYS cut short", doorSys({}, 20), 21, ""},
        {"a DOOR32.SYS cut short", door32Sys(0).substr(0, 27), 6, ""},
        {"a huge line", doorSys({{11, std::string(100000, 'x')}}), 11, ""},
        {"control bytes in the name", doorSys({{10, "Jane\x1b[2JDoe"}}), 10, "Jane\x1b[2JDoe"},
        {"a name with a NUL", door32Sys(0, 0, {{6, std::string("Ja\0ne", 5)}}), 6, std::string("Ja\0ne", 5)},
        {"no such day", doorSys({{17, "02/30/99"}}), 17, "02/30/99"},
        {"the date of another form", doorSys({{17, "1988-03-14"}}), 17, "1988-03-14"},
        {"graphics unknown", doorSys({{20, "HTML"}}), 20, "HTML"},
        {"screen length no number", doorSys({{21, "lots"}}), 21, "lots"},
        {"minutes no number", doorSys({{19, "1e9"}}), 19, "1e9"},
        {"neither name nor record", doorSys({{10, ""}, {26, "0"}}), 10, ""},
        {"comm type unknown", door32Sys(5), 1, "5"},
        {"socket no number", door32Sys(2, 0, {{2, "sock"}}), 2, "sock"},
        {"emulation no number", door32Sys(0, 0, {{10, "ANSI"}}), 10, "ANSI"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        try {
            parseDropFile(c.file);
            // Not fatal, so the remaining rows still run.
            ADD_FAILURE() << "read as a drop file";
        } catch (const DropFileError& e) {
            EXPECT_EQ(e.line(), c.line) << e.problem();
            // An empty `found` in the table means the text is not compared, not that it has to be
            // empty.
            if (!c.found.empty()) EXPECT_EQ(e.found(), c.found);
            EXPECT_FALSE(e.problem().empty());
        }
    }
}

TEST(DropFile, ReadFromDiskOnlyWhenItIsASmallRegularFile) {
    TemporaryFolder folder;
    auto& fs = systemFileSystem();
    writeFile("door.sys", doorSys());
    EXPECT_EQ(readDropFile(fs, "door.sys").name, "Jane Doe");
    // A missing file comes out as the platform's own error number, not as a DropFileError.
    EXPECT_EQ(errorNumberOf([&] { readDropFile(fs, "DOOR.SYS.missing"); }), err::fileNotFound);
    // The fields in front are valid, so only the size can be the reason for refusing it, whatever
    // the limit is.
    writeFile("big.sys", doorSys() + std::string(kDropFileLimit, '\n'));
    std::filesystem::create_directory("folder.sys");
    for (const char* name : {"big.sys", "folder.sys"}) {
        SCOPED_TRACE(name);
        try {
            readDropFile(fs, name);
            ADD_FAILURE() << "read";
        } catch (const DropFileError& e) {
            // Lines count from 1; 0 says that the file as a whole is at fault.
            EXPECT_EQ(e.line(), 0);
        }
    }
}

}  // namespace
}  // namespace dezidu::testing
