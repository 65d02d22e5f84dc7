// A hang-up or a request to end (SIGHUP, SIGTERM) while the program runs: what is being written
// in the editor is kept in dezidu.sav, and no news or settings file is left half-done.
#include <gtest/gtest.h>

#include <signal.h>

#include <cerrno>
#include <filesystem>
#include <set>

#include "platform/base/platform_error.hpp"
#include "platform/machine/termination.hpp"
#include "publish/update/rescue_copy.hpp"
#include "shell/run.hpp"
#include "support/faulty_file_system.hpp"
#include "support/test_machine.hpp"
#include "support/settings_text.hpp"

namespace dezidu::testing {
namespace {

namespace fs = std::filesystem;

const std::string kSettings = settingsBytes();
const std::string kOldAscii = "Old news\r\n";
const std::string kOldAnsi = "\x1b[0;32mOld news\r\n";

// The menu's second item, a subject, and then the editor.
constexpr const char* kIntoTheEditor = "x<Down><Enter>Meeting<Enter>";

class HangupTest : public MachineTest {
protected:
    void SetUp() override {
        installScreenImages();
        writeFile("dezidu.cfg", kSettings);
        writeFile("news.txt", kOldAscii);
        writeFile("news.ans", kOldAnsi);
    }

    // Runs the keys on a machine of its own, then the program is told to end with `signal`;
    // gives what reached the top. The last frame stays in `shown`.
    TerminationRequested runUntilTold(std::string_view keys, int signal, FileSystem& disk = systemFileSystem()) {
        shown = HeadlessFrontEnd{};
        shown.type(keys);
        shown.requestTermination(signal);
        Platform on(shown, disk);
        try {
            auto end = runProgram(on);
            ADD_FAILURE() << "the program ended by itself, status " << end.exitStatus << ": " << end.errorLine;
        } catch (const TerminationRequested& request) {
            return request;
        }
        return {0};
    }

    HeadlessFrontEnd shown;

    void expectNewsAndSettingsUntouched() {
        EXPECT_EQ(readFile("dezidu.cfg"), kSettings);
        EXPECT_EQ(readFile("news.txt"), kOldAscii);
        EXPECT_EQ(readFile("news.ans"), kOldAnsi);
        for (const char* working : {"dezidu.tmp", "dezidu.asc", "dezidu.ans"}) EXPECT_FALSE(fileExists(working)) << working;
    }
};

TEST_F(HangupTest, TheTextInTheEditorIsKeptByteForByte) {
    const struct {
        const char* name;
        const char* keys;
        std::string kept;
    } cases[] = {
        // The editor holds an empty text as one blank line; typing goes in front of the blank.
        {"nothing typed", "", " \r\n"},
        {"two lines", "Hello<Enter>World", "Hello\r\nWorld \r\n"},
        {"an empty line between", "End of<Enter><Enter>line three", "End of\r\n\r\nline three \r\n"},
    };
    for (int signal : {SIGHUP, SIGTERM}) {
        for (const auto& c : cases) {
            SCOPED_TRACE(std::string(c.name) + ", signal " + std::to_string(signal));
            fs::remove("dezidu.sav");
            auto request = runUntilTold(std::string(kIntoTheEditor) + c.keys, signal);
            EXPECT_EQ(request.signal, signal);
            EXPECT_EQ(request.report, "the bulletin being written is kept in dezidu.sav; to post it: dezidu post --cp437 -s Meeting dezidu.sav");
            EXPECT_EQ(readFile("dezidu.sav"), c.kept);
            expectNewsAndSettingsUntouched();
        }
    }
}

TEST_F(HangupTest, AnExistingRescueCopyIsNeverOverwritten) {
    writeFile("dezidu.sav", "first rescue\r\n");
    writeFile("DEZIDU.SAV.1", "second rescue\r\n");  // names differing in case are one name
    auto request = runUntilTold(std::string(kIntoTheEditor) + "third", SIGHUP);
    EXPECT_EQ(request.report, "the bulletin being written is kept in dezidu.sav.2; to post it: dezidu post --cp437 -s Meeting dezidu.sav.2");
    EXPECT_EQ(readFile("dezidu.sav"), "first rescue\r\n");
    EXPECT_EQ(readFile("DEZIDU.SAV.1"), "second rescue\r\n");
    EXPECT_EQ(readFile("dezidu.sav.2"), "third \r\n");

    // A gap in the numbers is filled; later numbers stay as they are.
    fs::remove("DEZIDU.SAV.1");
    request = runUntilTold(std::string(kIntoTheEditor) + "fourth", SIGTERM);
    EXPECT_EQ(request.report, "the bulletin being written is kept in dezidu.sav.1; to post it: dezidu post --cp437 -s Meeting dezidu.sav.1");
    EXPECT_EQ(readFile("dezidu.sav.1"), "fourth \r\n");
    EXPECT_EQ(readFile("dezidu.sav.2"), "third \r\n");
}

TEST_F(HangupTest, TheTextIsKeptWhileAFailedSaveIsBeingReported) {
    // The save's open fails: its message waits for a key when the hang-up comes.
    FaultyFileSystem disk;
    disk.failFor(Operation::open, "dezidu.tmp", ENOSPC, 1);  // the first is start-up's scratch file
    auto request = runUntilTold(std::string(kIntoTheEditor) + "unsaved<F2>", SIGHUP, disk);
    EXPECT_EQ(request.signal, SIGHUP);
    EXPECT_EQ(request.report, "the bulletin being written is kept in dezidu.sav; to post it: dezidu post --cp437 -s Meeting dezidu.sav");
    // The message box of the failed save was on the screen when the request came.
    EXPECT_NE(shown.row(15).find("DISK IS FULL"), std::string::npos) << shown.row(15);
    EXPECT_EQ(readFile("dezidu.sav"), "unsaved \r\n");
    expectNewsAndSettingsUntouched();
}

TEST_F(HangupTest, ElsewhereNothingIsWrittenAndEveryFileStaysAsItWas) {
    const struct {
        const char* where;
        const char* keys;
    } cases[] = {
        {"the start-up screen", ""},
        {"the main menu", "x<Down>"},
        {"the subject prompt", "x<Down><Enter>Half a subj"},
        {"the settings form, a setting changed but not saved", "x<Enter>1*"},
        {"the settings form, a path half typed", "x<Enter>6C:\\BBS\\NE"},
        {"the start-up screen after an abandoned bulletin", "x<Down><Enter>Gone<Enter>text<Esc>"},
    };
    for (int signal : {SIGHUP, SIGTERM}) {
        for (const auto& c : cases) {
            SCOPED_TRACE(std::string(c.where) + ", signal " + std::to_string(signal));
            auto request = runUntilTold(c.keys, signal);
            EXPECT_EQ(request.signal, signal);
            EXPECT_EQ(request.report, "");
            EXPECT_EQ(folderContents(),
                      (std::set<std::string>{"data1.dat", "data2.dat", "dezidu.cfg", "news.txt", "news.ans"}));
            expectNewsAndSettingsUntouched();
        }
    }
}

TEST_F(HangupTest, ARequestDuringPublishingIsSeenOnlyOnceTheFilesAreInPlace) {
    // A request that comes after F2 is seen at the next wait for a key; publishing has none, so
    // it runs to its end and the program ends after it, as it would have anyway.
    shown.type(std::string(kIntoTheEditor) + "Hello<F2>");
    shown.requestTermination(SIGTERM);
    Platform on(shown);
    auto end = runProgram(on);
    EXPECT_EQ(end.exitStatus, 0);
    EXPECT_EQ(shown.keysLeft(), 1u) << "the request was read";
    EXPECT_EQ(readFile("news.txt").substr(readFile("news.txt").size() - kOldAscii.size()), kOldAscii);
    EXPECT_NE(readFile("news.txt").find("\r\nHello \r\n"), std::string::npos);
    EXPECT_NE(readFile("news.ans").find("Hello \r\n"), std::string::npos);
    EXPECT_FALSE(fileExists("dezidu.sav"));
    for (const char* working : {"dezidu.tmp", "dezidu.asc", "dezidu.ans"}) EXPECT_FALSE(fileExists(working)) << working;
}

// The rescue copy itself, on texts the editor may hold and on a failing disk.

class RescueCopyTest : public MachineTest {};

TEST_F(RescueCopyTest, EveryByteIsWrittenAsItIs) {
    std::string everyByte;
    for (int byte = 0; byte < 256; ++byte) everyByte += static_cast<char>(byte);
    std::string large;
    while (large.size() < (3u << 20)) large += "a long bulletin line, written for a while\r\n";
    EXPECT_EQ(writeRescueCopy(machine.files, everyByte).path, "dezidu.sav");
    EXPECT_EQ(writeRescueCopy(machine.files, large).path, "dezidu.sav.1");
    EXPECT_EQ(writeRescueCopy(machine.files, "").path, "dezidu.sav.2");
    EXPECT_EQ(readFile("dezidu.sav"), everyByte);
    EXPECT_EQ(readFile("dezidu.sav.1"), large);
    EXPECT_EQ(readFile("dezidu.sav.2"), "");
    // Only the owner may read a kept text.
    EXPECT_EQ(fs::status("dezidu.sav").permissions() & fs::perms::all, fs::perms::owner_read | fs::perms::owner_write);
}

TEST_F(RescueCopyTest, ACopyThatCannotBeWrittenWholeIsReportedAndNotLeftBehind) {
    const struct {
        const char* name;
        Operation op;
        int errnoValue;
        int number;
        const char* detail;
    } cases[] = {
        {"the folder may not be written", Operation::open, EACCES, 75, "create dezidu.sav"},
        {"a read-only disk", Operation::open, EROFS, 70, "create dezidu.sav"},
        {"the disk is full", Operation::write, ENOSPC, 61, "write dezidu.sav"},
        {"the device fails", Operation::write, EIO, 57, "write dezidu.sav"},
        {"the copy does not reach the disk", Operation::sync, EIO, 57, "write dezidu.sav"},
        {"the close fails", Operation::close, EIO, 57, "write dezidu.sav"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        FaultyFileSystem disk;
        disk.failAt(c.op, 1, c.errnoValue, true);
        Platform failing(terminal, disk);
        try {
            writeRescueCopy(failing.files, "the text\r\n");
            ADD_FAILURE() << "no error";
        } catch (const PlatformError& error) {
            EXPECT_EQ(error.number(), c.number);
            EXPECT_EQ(error.detail().rfind(c.detail, 0), 0u) << error.detail();
        }
        EXPECT_EQ(folderContents(), std::set<std::string>{});
    }
}

TEST_F(HangupTest, WhenTheFolderCannotTakeTheCopyItGoesToTheHomeFolder) {
    auto home = folder.path() / "home";
    fs::create_directory(home);
    FaultyFileSystem disk;
    disk.failFirst(Operation::open, [](const std::string& path, const std::string&) {
        return path.rfind(".dezidu-rescue-", 0) == 0;  // the current folder's, not the home folder's
    }, EACCES);
    auto request = runUntilTold(std::string(kIntoTheEditor) + "kept at home", SIGHUP, disk);
    EXPECT_EQ(request.signal, SIGHUP);
    EXPECT_EQ(request.report, "the bulletin being written is kept in " + (home / "dezidu.sav").string() +
                                  " (the current folder could not take it: create dezidu.sav: Permission denied); to post it: dezidu post --cp437 -s Meeting " +
                                  (home / "dezidu.sav").string());
    EXPECT_EQ(readFile(home / "dezidu.sav"), "kept at home \r\n");
    EXPECT_EQ(folderContents(home), std::set<std::string>{"dezidu.sav"});
    EXPECT_FALSE(fileExists("dezidu.sav"));
    expectNewsAndSettingsUntouched();
}

TEST_F(HangupTest, ARescueCopyThatCannotBeWrittenEndsWithTheErrorReport) {
    FaultyFileSystem disk;
    // The copy is written beside its name first; the home folder of the test does not exist.
    disk.failFirst(Operation::write, [](const std::string& path, const std::string&) {
        return path.find(".dezidu-rescue-") != std::string::npos;
    }, ENOSPC);
    shown = HeadlessFrontEnd{};
    shown.type(std::string(kIntoTheEditor) + "unsaved");
    shown.requestTermination(SIGHUP);
    Platform on(shown, disk);
    auto end = runProgram(on);
    EXPECT_EQ(end.exitStatus, 1);
    EXPECT_EQ(end.errorLine.rfind("error 61: write dezidu.sav", 0), 0u) << end.errorLine;
    EXPECT_FALSE(fileExists("dezidu.sav"));
    expectNewsAndSettingsUntouched();
}

}  // namespace
}  // namespace dezidu::testing
