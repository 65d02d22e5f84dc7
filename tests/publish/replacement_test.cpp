// Putting the new news files in place when something goes wrong: a failing file operation, or the
// program killed half-way. Each news file must hold its whole old or its whole new content.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <map>
#include <set>
#include <thread>

#include "config/settings.hpp"
#include "platform/file_system.hpp"
#include "platform/headless_front_end.hpp"
#include "platform/platform.hpp"
#include "publish/expected_news.hpp"
#include "publish/news_files.hpp"
#include "shell/run.hpp"
#include "support/test_machine.hpp"

namespace dezidu {
namespace {

using testing::kColouredEqualsDashes;
using testing::kEqualsDashes;
using testing::readFile;
using testing::TemporaryFolder;
using testing::writeFile;
namespace fs = std::filesystem;

// The system's file system, with one chosen call made to fail.
class FailingFileSystem final : public FileSystem {
public:
    // The call that fails: its kind ("open", "write", "sync", "rename", "setPermissions"), the
    // open mode for "open", and a piece of the file's name.
    struct Fault {
        std::string call;
        std::optional<OpenFor> how;
        std::string namePart;
        int error;
    };
    std::optional<Fault> fault;
    bool failed = false;

    int open(const std::string& path, OpenFor how) override {
        if (fails("open", path, how)) return -1;
        int fd = real_.open(path, how);
        if (fd >= 0) paths_[fd] = path;
        return fd;
    }
    long read(int fd, char* buffer, std::size_t count) override { return real_.read(fd, buffer, count); }
    long write(int fd, const char* data, std::size_t count) override {
        if (fails("write", paths_[fd])) return -1;
        return real_.write(fd, data, count);
    }
    int close(int fd) override {
        paths_.erase(fd);
        return real_.close(fd);
    }
    int sync(int fd) override { return fails("sync", paths_[fd]) ? -1 : real_.sync(fd); }
    int setPermissions(int fd, unsigned permissions) override {
        return fails("setPermissions", paths_[fd]) ? -1 : real_.setPermissions(fd, permissions);
    }
    std::int64_t seek(int fd, std::int64_t offset) override { return real_.seek(fd, offset); }
    int rename(const std::string& from, const std::string& to) override {
        return fails("rename", to) ? -1 : real_.rename(from, to);
    }
    int remove(const std::string& path) override { return real_.remove(path); }
    int status(const std::string& path, FileStatus& result) override { return real_.status(path, result); }
    int linkStatus(const std::string& path, FileStatus& result) override { return real_.linkStatus(path, result); }
    std::optional<std::string> linkTarget(const std::string& path) override { return real_.linkTarget(path); }
    std::optional<std::vector<std::string>> list(const std::string& directory) override { return real_.list(directory); }
    int syncDirectory(const std::string& directory) override { return real_.syncDirectory(directory); }
    std::string currentDirectory() override { return real_.currentDirectory(); }
    unsigned newFilePermissions() override { return real_.newFilePermissions(); }

private:
    bool fails(const std::string& call, const std::string& path, std::optional<OpenFor> how = {}) {
        if (!fault || failed || fault->call != call) return false;
        if (fault->how && fault->how != how) return false;
        if (fs::path(path).filename().string().find(fault->namePart) == std::string::npos) return false;
        failed = true;
        errno = fault->error;
        return true;
    }

    FileSystem& real_ = systemFileSystem();
    std::map<int, std::string> paths_;
};

const char* const kSettingsBytes = "=\r\n-\r\n12\r\n14\r\n11\r\nNEWS.TXT\r\nNEWS.ANS\r\n";
const std::string kOldAscii = "Old news\r\n";
const std::string kOldAnsi = "\x1b[0;32mOld news\r\n";
const std::string kNewAscii = kEqualsDashes +
                              "\r\n\r\nSubject : Meeting\r\nDate    : 03-07-1994\r\n\r\nHello\r\nWorld \r\n"
                              "\r\nPosted with Dezidu\r\n" + kOldAscii;
const std::string kNewAnsi = kColouredEqualsDashes +
                             "\r\n\r\n\x1b[1;37mSubject : \x1b[1;32mMeeting\r\n\x1b[1;37mDate    : \x1b[1;32m03-07-1994\r\n"
                             "\r\n\x1b[1;36mHello\r\nWorld \r\n\r\n\x1b[1;33mPosted with Dezidu\r\n" + kOldAnsi;

std::vector<std::string> temporariesIn(const fs::path& folder) {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder)) {
        auto name = entry.path().filename().string();
        if (name.find(".dezidu-") != std::string::npos) names.push_back(name);
    }
    return names;
}

class FailedPublicationTest : public ::testing::Test {
protected:
    TemporaryFolder folder;
    HeadlessFrontEnd terminal;
    FailingFileSystem files;
    Platform machine{terminal, files};

    void SetUp() override {
        for (const char* name : {"data1.dat", "data2.dat"})
            fs::copy_file(fs::path(DEZIDU_BINARY_DIR) / "data" / name, name);
        writeFile("dezidu.cfg", kSettingsBytes);
        writeFile("news.txt", kOldAscii);
        writeFile("news.ans", kOldAnsi);
        terminal.setToday({1994, 3, 7});
    }

    ProgramEnd publish() {
        terminal.type("x<Down><Enter>Meeting<Enter>Hello<Enter>World<F2>");
        return runProgram(machine);
    }
};

TEST_F(FailedPublicationTest, EachNewsFileIsOldOrNewWhateverFails) {
    struct Case {
        const char* name;
        FailingFileSystem::Fault fault;
        int number;
        bool asciiReplaced;
        bool built;  // both working files were complete when it failed
    } cases[] = {
        {"the ASCII news file may not be written", {"open", OpenFor::appending, "news.txt", EACCES}, 75, false, true},
        {"the ANSI news file may not be written", {"open", OpenFor::appending, "news.ans", EACCES}, 75, true, true},
        {"no temporary beside the ASCII news file", {"open", OpenFor::newExclusive, "news.txt", EACCES}, 75, false, true},
        {"the disk fills beside the ASCII news file", {"write", {}, "news.txt.dezidu-", ENOSPC}, 61, false, true},
        {"the disk fills beside the ANSI news file", {"write", {}, "news.ans.dezidu-", ENOSPC}, 61, true, true},
        {"the new ANSI file does not reach the disk", {"sync", {}, "news.ans.dezidu-", EIO}, 57, true, true},
        {"permissions cannot be given", {"setPermissions", {}, "news.txt.dezidu-", EPERM}, 75, false, true},
        {"the rename over the ASCII file fails", {"rename", {}, "news.txt", EIO}, 57, false, true},
        {"the disk fills while building", {"write", {}, "dezidu.ans", ENOSPC}, 61, false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        for (const auto& entry : fs::directory_iterator(".")) fs::remove_all(entry.path());
        SetUp();
        files.fault = c.fault;
        files.failed = false;

        auto end = publish();

        EXPECT_TRUE(files.failed) << "the fault was not met";
        EXPECT_EQ(end.exitStatus, 1);
        EXPECT_EQ(end.errorLine.rfind("error " + std::to_string(c.number) + ": ", 0), 0u) << end.errorLine;
        EXPECT_EQ(readFile("news.txt"), c.asciiReplaced ? kNewAscii : kOldAscii);
        EXPECT_EQ(readFile("news.ans"), kOldAnsi);
        EXPECT_EQ(temporariesIn("."), std::vector<std::string>{});
        if (c.built) {
            // The whole new content is still at hand in the working files.
            EXPECT_EQ(readFile("dezidu.asc"), kNewAscii);
            EXPECT_EQ(readFile("dezidu.ans"), kNewAnsi);
        }
        bool reported = false;
        for (int row = 1; row <= 25; ++row)
            reported |= machine.screen.rowText(row).rfind("Error " + std::to_string(c.number) + " ", 0) == 0;
        EXPECT_TRUE(reported);
    }
}

TEST_F(FailedPublicationTest, AReadOnlyNewsFileIsNotReplaced) {
    if (geteuid() == 0) GTEST_SKIP() << "file permissions do not hold for root";
    fs::permissions("news.ans", fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
    auto end = publish();
    EXPECT_EQ(end.exitStatus, 1);
    EXPECT_EQ(end.errorLine.rfind("error 75: ", 0), 0u) << end.errorLine;
    EXPECT_EQ(readFile("news.ans"), kOldAnsi);
    EXPECT_EQ(readFile("dezidu.ans"), kNewAnsi);
}

// A child process publishes into a large pair of news files; the parent kills it at many
// different moments and looks at what the news files hold afterwards.
class KilledPublicationTest : public ::testing::Test {
protected:
    TemporaryFolder folder;
    std::string oldAscii, oldAnsi, newAscii, newAnsi;

    static constexpr std::size_t kNewsSize = 2u << 20;

    void SetUp() override {
        for (int line = 0; oldAscii.size() < kNewsSize; ++line) {
            auto number = std::to_string(1000000 + line).substr(1);
            oldAscii += "Line " + number + " of the earlier bulletins, as the callers have read them.\r\n";
            oldAnsi += "\x1b[0;37mLine " + number + " of the earlier bulletins, in colour for the callers.\r\n";
        }
        newAscii = kEqualsDashes +
                   "\r\n\r\nSubject : Killed\r\nDate    : 03-07-1994\r\n\r\nBody\r\n\r\nPosted with Dezidu\r\n" + oldAscii;
        newAnsi = kColouredEqualsDashes +
                  "\r\n\r\n\x1b[1;37mSubject : \x1b[1;32mKilled\r\n\x1b[1;37mDate    : \x1b[1;32m03-07-1994\r\n"
                  "\r\n\x1b[1;36mBody\r\n\r\n\x1b[1;33mPosted with Dezidu\r\n" + oldAnsi;
    }

    void resetFiles() {
        writeFile("news.txt", oldAscii);
        writeFile("news.ans", oldAnsi);
        writeFile("dezidu.tmp", "Body\r\n");
    }

    // Starts a publication in a child process, which writes a byte to `ready` when both new
    // contents are built and it begins to replace the news files; it ends with 0 when it is done.
    static pid_t startPublication(int ready) {
        pid_t pid = fork();
        if (pid != 0) return pid;
        int status = 0;
        try {
            HeadlessFrontEnd terminal;
            terminal.setToday({1994, 3, 7});
            Platform machine(terminal);
            Settings settings{"=", "-", "12", "14", "11", "NEWS.TXT", "NEWS.ANS"};
            buildAsciiNews(machine, settings, "Killed");
            buildAnsiNews(machine, settings, "Killed");
            if (::write(ready, "r", 1) != 1) status = 4;
            putNewsFilesInPlace(machine, settings);
        } catch (...) {
            status = 3;
        }
        _exit(status);
    }

    static void awaitReplacing(int ready) {
        char byte;
        while (::read(ready, &byte, 1) < 0 && errno == EINTR) {
        }
    }

    static int waitFor(pid_t pid) {
        int status = 0;
        while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
        }
        return status;
    }
};

TEST_F(KilledPublicationTest, EachNewsFileIsWholeOldOrWholeNewWheneverTheProgramDies) {
    using Clock = std::chrono::steady_clock;
    int pipeEnds[2];
    ASSERT_EQ(pipe(pipeEnds), 0);
    const int ready = pipeEnds[0], readyForChild = pipeEnds[1];

    // An undisturbed run first, to learn how long the replacement takes.
    resetFiles();
    pid_t pid = startPublication(readyForChild);
    awaitReplacing(ready);
    auto replacingFrom = Clock::now();
    int status = waitFor(pid);
    auto replacing = Clock::now() - replacingFrom;
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    ASSERT_EQ(readFile("news.txt"), newAscii);
    ASSERT_EQ(readFile("news.ans"), newAnsi);

    constexpr int kKills = 36;
    int killedEarly = 0, mixed = 0, killedLate = 0;
    for (int i = 0; i < kKills; ++i) {
        SCOPED_TRACE("kill " + std::to_string(i));
        resetFiles();
        pid = startPublication(readyForChild);
        awaitReplacing(ready);
        // Spread over three times the undisturbed replacement, so that, however the disk's speed
        // varies, some kills come early, some in the middle and some after the end.
        std::this_thread::sleep_for(replacing * 3 * i / kKills);
        kill(pid, SIGKILL);
        waitFor(pid);

        auto ascii = readFile("news.txt");
        auto ansi = readFile("news.ans");
        bool asciiOld = ascii == oldAscii, asciiNew = ascii == newAscii;
        bool ansiOld = ansi == oldAnsi, ansiNew = ansi == newAnsi;
        EXPECT_TRUE(asciiOld || asciiNew) << "the ASCII news file is neither (" << ascii.size() << " bytes)";
        EXPECT_TRUE(ansiOld || ansiNew) << "the ANSI news file is neither (" << ansi.size() << " bytes)";
        // The ASCII file is replaced first, so a new ANSI file comes with a new ASCII file.
        EXPECT_FALSE(ansiNew && asciiOld);
        killedEarly += asciiOld && ansiOld;
        mixed += asciiNew && ansiOld;
        killedLate += asciiNew && ansiNew;
    }
    close(ready);
    close(readyForChild);
    // Where the kills fell depends on the disk's speed, so it is shown, not checked; the
    // crash tests of the file seam stop the program at every single step.
    std::cout << "[          ] kills: " << killedEarly << " before, " << mixed << " between and " << killedLate
              << " after the replacements\n";

    // What a killed run leaves behind does not stand in the way of the next one.
    resetFiles();
    HeadlessFrontEnd terminal;
    terminal.setToday({1994, 3, 7});
    Platform machine(terminal);
    Settings settings{"=", "-", "12", "14", "11", "NEWS.TXT", "NEWS.ANS"};
    buildAsciiNews(machine, settings, "Killed");
    buildAnsiNews(machine, settings, "Killed");
    putNewsFilesInPlace(machine, settings);
    EXPECT_EQ(readFile("news.txt"), newAscii);
    EXPECT_EQ(readFile("news.ans"), newAnsi);
    for (const char* workFile : {"dezidu.tmp", "dezidu.asc", "dezidu.ans"}) EXPECT_FALSE(fs::exists(workFile)) << workFile;
}

}  // namespace
}  // namespace dezidu
