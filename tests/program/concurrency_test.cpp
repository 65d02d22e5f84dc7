// Publications that meet: two processes publishing to one pair of news files at once, one that
// is killed while it holds the news files, and a second run started in a folder where one runs.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <string>

#include "config/settings.hpp"
#include "platform/files/file_system.hpp"
#include "platform/files/files.hpp"
#include "platform/base/platform_error.hpp"
#include "publish/expected_news.hpp"
#include "publish/update/news_lock.hpp"
#include "publish/update/news_paths.hpp"
#include "publish/publication.hpp"
#include "shell/folder_claim.hpp"
#include "shell/run.hpp"
#include "support/fault_checks.hpp"
#include "support/test_machine.hpp"
#include "support/settings_text.hpp"

namespace dezidu::testing {
namespace {

namespace fs = std::filesystem;

const Settings kSettings{"=", "-", "12", "14", "11", "NEWS.TXT", "NEWS.ANS"};
const CalendarDate kToday{1994, 3, 7};

std::string plainBulletin(const std::string& subject) {
    return kEqualsDashes + "\r\n\r\nSubject : " + subject + "\r\nDate    : 03-07-1994\r\n\r\nHello\r\n\r\nPosted with Dezidu\r\n";
}

std::string colouredBulletin(const std::string& subject) {
    return kColouredEqualsDashes + "\r\n\r\n\x1b[1;37mSubject : \x1b[1;32m" + subject +
           "\r\n\x1b[1;37mDate    : \x1b[1;32m03-07-1994\r\n\r\n\x1b[1;36mHello\r\n\r\n\x1b[1;33mPosted with Dezidu\r\n";
}

int waitFor(pid_t pid) {
    int status = 0;
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

void awaitByte(int fd) {
    char byte;
    while (::read(fd, &byte, 1) < 0 && errno == EINTR) {
    }
}

// A child that holds something until it is killed: `hold` runs in it, then it tells `ready`.
template <typename Hold>
pid_t startHolder(int ready, Hold&& hold) {
    pid_t pid = fork();
    if (pid != 0) return pid;
    hold([ready] {
        if (::write(ready, "h", 1) != 1) _exit(4);
        for (;;) pause();
    });
    _exit(3);
}

class MeetingPublicationsTest : public ::testing::Test {
protected:
    TemporaryFolder folder;
    int pipeEnds[2] = {-1, -1};

    void SetUp() override { ASSERT_EQ(pipe(pipeEnds), 0); }
    void TearDown() override {
        close(pipeEnds[0]);
        close(pipeEnds[1]);
    }

    // A working folder of its own with the body of a bulletin, as a run there saves it.
    static void prepareWorkingFolder(const std::string& name) {
        fs::create_directory(name);
        writeFile(fs::path(name) / kBodyFileName, "Hello\r\n");
    }
};

TEST_F(MeetingPublicationsTest, TwoProcessesAtOnceBothPublishToBothFilesInOneOrder) {
    // Large news files, so that each publication takes a while and the two overlap.
    std::string oldAscii, oldAnsi;
    for (int line = 0; oldAscii.size() < (16u << 20); ++line) {
        oldAscii += "Line " + std::to_string(line) + " of the earlier bulletins, as the callers have read them.\r\n";
        oldAnsi += "\x1b[0;37mLine " + std::to_string(line) + " of the earlier bulletins, in colour.\r\n";
    }
    writeFile("news.txt", oldAscii);
    writeFile("news.ans", oldAnsi);
    prepareWorkingFolder("first");
    prepareWorkingFolder("second");

    int go[2];
    ASSERT_EQ(pipe(go), 0);
    auto start = [&](const std::string& name) {
        pid_t pid = fork();
        if (pid != 0) return pid;
        awaitByte(go[0]);
        int status = 0;
        try {
            Files files(systemFileSystem());
            NewsUpdateOptions options;
            options.workingFolder = name;
            options.onWaiting = [&](std::int64_t) { status = 10; };
            publishBulletin(files, kSettings, {name, kToday}, nullptr, options);
        } catch (...) {
            status = 3;
        }
        _exit(status);
    };
    pid_t first = start("first"), second = start("second");
    ASSERT_EQ(::write(go[1], "gg", 2), 2);
    int firstEnd = waitFor(first), secondEnd = waitFor(second);
    close(go[0]);
    close(go[1]);
    EXPECT_TRUE(firstEnd == 0 || firstEnd == 10) << firstEnd;
    EXPECT_TRUE(secondEnd == 0 || secondEnd == 10) << secondEnd;
    std::cout << "[          ] " << (firstEnd == 10 || secondEnd == 10 ? "one waited for the other" : "neither waited")
              << "\n";

    // Whichever came second is on top, in both files.
    auto ascii = readFile("news.txt");
    auto ansi = readFile("news.ans");
    bool secondOnTop = ascii.compare(0, plainBulletin("second").size(), plainBulletin("second")) == 0;
    std::string top = secondOnTop ? "second" : "first", below = secondOnTop ? "first" : "second";
    EXPECT_TRUE(ascii == plainBulletin(top) + plainBulletin(below) + oldAscii) << "the plain file has " << ascii.size() << " bytes";
    EXPECT_TRUE(ansi == colouredBulletin(top) + colouredBulletin(below) + oldAnsi) << "the coloured file has " << ansi.size() << " bytes";
    for (const char* name : {"first", "second"})
        EXPECT_EQ(folderContents(name), std::set<std::string>{}) << name << " keeps a working file";
    EXPECT_EQ(folderContents(), (std::set<std::string>{"news.txt", "news.ans", "first", "second"}));
}

TEST_F(MeetingPublicationsTest, AWaitHasItsLimitAndAKilledHolderLetsTheNextOneGoAhead) {
    writeFile("news.txt", kOldAscii);
    writeFile("news.ans", kOldAnsi);
    prepareWorkingFolder("work");
    pid_t holder = startHolder(pipeEnds[1], [](auto holdOn) {
        NewsLock lock(systemFileSystem(), {""}, {});
        holdOn();
    });
    awaitByte(pipeEnds[0]);

    Files files(systemFileSystem());
    NewsUpdateOptions options;
    options.workingFolder = "work";
    options.waitLimit = std::chrono::seconds(2);
    int toldWaiting = 0;
    std::int64_t toldHolder = 0;
    options.onWaiting = [&](std::int64_t holderId) {
        ++toldWaiting;
        toldHolder = holderId;
    };
    try {
        publishBulletin(files, kSettings, {"Waited", kToday}, nullptr, options);
        ADD_FAILURE() << "published while another held the news files";
    } catch (const PlatformError& e) {
        EXPECT_EQ(e.number(), err::permissionDenied);
        EXPECT_EQ(e.detail(), "another publication of NEWS.TXT has held the news files for 2 s");
    }
    // Told once, after the first second, with the process that holds them.
    EXPECT_EQ(toldWaiting, 1);
    EXPECT_EQ(toldHolder, holder);
    EXPECT_EQ(readFile("news.txt"), kOldAscii);
    EXPECT_EQ(readFile("news.ans"), kOldAnsi);
    EXPECT_EQ(folderContents("work"), std::set<std::string>{kBodyFileName});

    // Killed while it holds them: the lock goes with it.
    kill(holder, SIGKILL);
    waitFor(holder);
    options.waitLimit = std::chrono::seconds(30);
    publishBulletin(files, kSettings, {"Meeting", kToday}, nullptr, options);
    EXPECT_EQ(readFile("news.txt"), plainBulletin("Meeting") + kOldAscii);
    EXPECT_EQ(readFile("news.ans"), colouredBulletin("Meeting") + kOldAnsi);
    EXPECT_EQ(toldWaiting, 1);
}

TEST_F(MeetingPublicationsTest, ASecondRunInTheFolderIsRefusedAtItsStart) {
    copyScreenImages();
    writeFile("dezidu.cfg", settingsBytes());
    pid_t first = startHolder(pipeEnds[1], [](auto holdOn) {
        FolderClaim claim(systemFileSystem());
        if (!claim.held()) _exit(5);
        holdOn();
    });
    awaitByte(pipeEnds[0]);

    auto contents = folderContents();
    HeadlessFrontEnd terminal;
    terminal.type("x<Esc>");
    Platform machine(terminal);
    auto end = runProgram(machine);
    EXPECT_EQ(end.exitStatus, 1);
    EXPECT_EQ(end.errorLine, "Dezidu is already running in this folder (process " + std::to_string(first) + ")");
    EXPECT_EQ(terminal.keysLeft(), 2u) << "a key was read";
    EXPECT_EQ(terminal.framesPresented(), 0);
    EXPECT_EQ(folderContents(), contents);

    // Once the first run is gone, however it ended, the folder is free.
    kill(first, SIGKILL);
    waitFor(first);
    HeadlessFrontEnd next;
    next.type("x<Esc>");
    Platform again(next);
    auto nextEnd = runProgram(again);
    EXPECT_EQ(nextEnd.exitStatus, 0) << nextEnd.errorLine;
    EXPECT_EQ(next.keysLeft(), 0u);
}

TEST_F(MeetingPublicationsTest, RunsInOtherFoldersAreNotRefused) {
    fs::create_directory("elsewhere");
    pid_t first = startHolder(pipeEnds[1], [](auto holdOn) {
        fs::current_path("elsewhere");
        FolderClaim claim(systemFileSystem());
        if (!claim.held()) _exit(5);
        holdOn();
    });
    awaitByte(pipeEnds[0]);
    {
        FolderClaim here(systemFileSystem());
        EXPECT_TRUE(here.held());
        // One process, two runs: the mark is per descriptor, so even this is seen.
        FolderClaim twice(systemFileSystem());
        EXPECT_FALSE(twice.held());
        EXPECT_EQ(twice.holder(), getpid());
    }
    kill(first, SIGKILL);
    waitFor(first);
    // No lock leaves a file of its own behind.
    EXPECT_EQ(folderContents(), std::set<std::string>{"elsewhere"});
    EXPECT_EQ(folderContents("elsewhere"), std::set<std::string>{});
}

}  // namespace
}  // namespace dezidu::testing
