// The settings file on a failing disk, through the whole program: saving the form broken off at
// every file operation, by a failure or by the process dying there, leaves dezidu.cfg whole, old
// or new; a settings file that cannot be looked for is never created anew over the old one.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <map>
#include <set>

#include "config/settings_file.hpp"
#include "platform/base/platform_error.hpp"
#include "shell/run.hpp"
#include "support/program_run.hpp"
#include "support/fault_checks.hpp"
#include "support/faulty_file_system.hpp"
#include "support/test_machine.hpp"
#include "support/settings_text.hpp"

namespace dezidu::testing {
namespace {

namespace fs = std::filesystem;

const std::string kOldSettings = settingsBytes();
const std::string kNewSettings = "*\r\n-\r\n12\r\n14\r\n11\r\nNEWS.TXT\r\nNEWS.ANS\r\n";
// Into the form, divider 1 made a star; then Save, and Esc at the menu that follows.
constexpr const char* kUntilSave = "x<Enter>1*";
constexpr const char* kSaveAndLeave = "x<Enter>1*s<Esc>";

class SettingsFaultTest : public ::testing::Test {
protected:
    TemporaryFolder folder;

    void SetUp() override { resetFolder(); }

    void resetFolder() {
        emptyCurrentFolder();
        copyScreenImages();
        writeFile("dezidu.cfg", kOldSettings);
    }

    ProgramEnd run(FileSystem& disk, std::string_view keys) {
        auto run = runWholeProgram(disk, keys);
        screen = run.screen;
        return run.end;
    }

    // How often each operation is called before the Save key, and in a whole run that saves.
    void countSaveCalls(std::map<Operation, int>& beforeSaving, std::map<Operation, int>& inAll) {
        FaultyFileSystem upToSave;
        HeadlessFrontEnd terminal;
        terminal.type(kUntilSave);
        Platform machine(terminal, upToSave);
        ASSERT_THROW(runProgram(machine), ScriptExhausted);
        FaultyFileSystem whole;
        ASSERT_EQ(run(whole, kSaveAndLeave).exitStatus, 0);
        ASSERT_EQ(readFile("dezidu.cfg"), kNewSettings);
        for (Operation op : kEveryOperation) {
            beforeSaving[op] = upToSave.calls(op);
            inAll[op] = whole.calls(op);
        }
        resetFolder();
    }

    ScreenMemory screen;
};

TEST_F(SettingsFaultTest, SavingFailingAtAnyFileOperationLeavesTheWholeOldOrNewFile) {
    std::map<Operation, int> before, total;
    ASSERT_NO_FATAL_FAILURE(countSaveCalls(before, total));
    int failed = 0;
    int runs = forEachFailingCall(before, total, [&](FaultyFileSystem& disk) {
        resetFolder();
        auto end = run(disk, kSaveAndLeave);
        EXPECT_GE(disk.faultsFired(), 1);
        auto settings = readFile("dezidu.cfg");
        EXPECT_TRUE(settings == kOldSettings || settings == kNewSettings) << settings;
        EXPECT_EQ(temporariesIn(), std::vector<std::string>{});
        if (end.exitStatus == 0) {
            EXPECT_EQ(settings, kNewSettings) << "the save failed and the run went on as if it had worked";
            return;
        }
        ++failed;
        EXPECT_EQ(end.exitStatus, 1);
        EXPECT_EQ(end.errorLine.rfind("error ", 0), 0u) << end.errorLine;
        EXPECT_TRUE(showsErrorReport(screen, std::atoi(end.errorLine.c_str() + 6))) << end.errorLine;
        EXPECT_TRUE(namesAFailedFile(end.errorLine, disk)) << end.errorLine << " names none of the failed files";
    });
    std::cout << "[          ] " << runs << " saves, " << failed << " of them ended by the failure\n";
    EXPECT_GT(failed, 0);
}

TEST_F(SettingsFaultTest, SavingDyingAtAnyFileOperationLeavesTheWholeOldOrNewFile) {
    std::map<Operation, int> before, total;
    ASSERT_NO_FATAL_FAILURE(countSaveCalls(before, total));
    int deaths = forEachDyingCall({Operation::open, Operation::write, Operation::close, Operation::sync,
                                   Operation::setPermissions, Operation::rename, Operation::syncDirectory},
                                  before, total, [&](Operation op, int nth, bool tear) {
        resetFolder();
        auto dying = [&](FaultyFileSystem& disk) { return run(disk, kSaveAndLeave).exitStatus; };
        EXPECT_EQ(exitStatusOfRunDyingAt(op, nth, tear, dying), FaultyFileSystem::kCrashExitCode)
            << "the process did not reach the call";
        auto settings = readFile("dezidu.cfg");
        EXPECT_TRUE(settings == kOldSettings || settings == kNewSettings) << settings;
        // The next start reads the settings it finds.
        FaultyFileSystem disk;
        EXPECT_EQ(run(disk, "x<Esc>").exitStatus, 0);
        EXPECT_EQ(readFile("dezidu.cfg"), settings);
    });
    std::cout << "[          ] the save died at " << deaths << " different moments\n";
    EXPECT_GT(deaths, 0);
}

TEST_F(SettingsFaultTest, ASettingsFileThatCannotBeLookedForIsNotMadeAnew) {
    // Whether dezidu.cfg exists is decided by its name, and by a search of the folder for another
    // spelling of it. When a look fails, the file must not be taken for missing and created empty
    // over the sysop's settings.
    const struct {
        const char* name;
        const char* spelling;  // of the settings file in the folder
        Operation op;
        int errnoValue;
        int number;
        const char* step;
    } cases[] = {
        {"the folder cannot be listed", "DEZIDU.CFG", Operation::list, EACCES, 75, "look for dezidu.cfg: "},
        {"the folder's listing fails", "Dezidu.Cfg", Operation::list, EIO, 57, "look for dezidu.cfg: "},
        {"the entry cannot be looked at", "dezidu.cfg", Operation::status, EIO, 57, "search dezidu.cfg: "},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        resetFolder();
        fs::rename("dezidu.cfg", c.spelling);
        FaultyFileSystem disk;
        disk.failFor(c.op, c.op == Operation::list ? "." : c.spelling, c.errnoValue);
        HeadlessFrontEnd terminal;
        Platform machine(terminal, disk);
        Settings settings;
        try {
            loadSettings(machine.files, settings);
            ADD_FAILURE() << "the settings were read from a file that could not be looked for";
        } catch (const PlatformError& error) {
            EXPECT_EQ(error.number(), c.number);
            EXPECT_EQ(error.detail().rfind(c.step, 0), 0u) << error.detail();
        }
        EXPECT_EQ(folderContents(), (std::set<std::string>{"data1.dat", "data2.dat", c.spelling}));
        EXPECT_EQ(readFile(c.spelling), kOldSettings);
    }
}

TEST_F(SettingsFaultTest, ASettingsFileFoundByItsNameIsReadWithoutTheFolderBeingListed) {
    FaultyFileSystem disk;
    disk.failFor(Operation::list, ".", EACCES);
    HeadlessFrontEnd terminal;
    Platform machine(terminal, disk);
    Settings settings;
    loadSettings(machine.files, settings);
    EXPECT_EQ(settings.asciiPath, "NEWS.TXT");
    EXPECT_EQ(disk.calls(Operation::list), 0);
    EXPECT_EQ(readFile("dezidu.cfg"), kOldSettings);
}

}  // namespace
}  // namespace dezidu::testing
