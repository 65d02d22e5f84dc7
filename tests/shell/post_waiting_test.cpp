// dezidu post while another publication of the same news files runs: it waits for it, or, with
// --wait, fails after that many seconds without writing. The running publication is a real one in
// a child process, held in the middle of building its working files; the posts are the built
// program.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <signal.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>

#include "config/settings.hpp"
#include "platform/files/files.hpp"
#include "publish/expected_news.hpp"
#include "publish/update/news_paths.hpp"
#include "publish/publication.hpp"
#include "publish/update/news_lock.hpp"
#include "shell/command_runs.hpp"
#include "support/faulty_file_system.hpp"
#include "support/settings_text.hpp"

namespace dezidu::testing {
namespace {


pid_t startBuiltPost(const std::vector<std::string>& arguments) {
    pid_t child = ::fork();
    if (child == 0) {
        std::freopen("/dev/null", "r", stdin);
        std::freopen("post.err", "a", stderr);
        execBuiltProgram(arguments);
    }
    return child;
}

TEST_F(CommandTest, PostWaitsForARunningPublication) {
    const Settings settings{"=", "-", "12", "14", "11", "NEWS.TXT", "NEWS.ANS"};
    writeFile("dezidu.cfg", settingsBytes());
    writeFile("NEWS.TXT", kOldAscii);
    writeFile("NEWS.ANS", kOldAnsi);
    writeFile("body.txt", "From cron\n");

    int reached[2], go[2];
    ASSERT_EQ(::pipe(reached), 0);
    ASSERT_EQ(::pipe(go), 0);
    pid_t running = ::fork();
    if (running == 0) {
        // The full-screen program's publication, after F2, in the current folder: its first write
        // (into its working files, under the lock) stops until the test lets it go on.
        FaultyFileSystem disk;
        disk.actAt(Operation::write, [](const std::string&, const std::string&) { return true; }, [&] {
            char byte = 'r';
            if (::write(reached[1], &byte, 1) != 1 || ::read(go[0], &byte, 1) != 1) ::_exit(3);
        });
        Files files(disk);
        writeFile(kBodyFileName, "Typed in\r\n");
        try {
            publishBulletin(files, settings, {"Running", {1994, 3, 7}});
        } catch (...) {
            ::_exit(2);
        }
        ::_exit(0);
    }
    char byte = 0;
    ASSERT_EQ(::read(reached[0], &byte, 1), 1);  // it is building its working files now

    pid_t bounded = startBuiltPost({"post", "-s", "Bounded", "--wait", "1", "body.txt"});
    EXPECT_EQ(exitStatusOf(bounded), 1);
    auto lines = linesOf(readFile("post.err"));
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].rfind("dezidu: post: ", 0), 0u) << lines[0];
    EXPECT_NE(lines[0].find("NEWS.TXT"), std::string::npos) << lines[0];
    EXPECT_NE(lines[0].find("(error 70)"), std::string::npos) << lines[0];
    EXPECT_EQ(readFile("NEWS.TXT"), kOldAscii);
    EXPECT_EQ(readFile("NEWS.ANS"), kOldAnsi);

    // Without a bound it waits, and after a second says for whom, in one line.
    std::filesystem::remove("post.err");
    pid_t waiting = startBuiltPost({"post", "-s", "Waiting", "body.txt"});
    ::usleep(1500 * 1000);
    int status = 0;
    pid_t ended = ::waitpid(waiting, &status, WNOHANG);
    EXPECT_EQ(ended, 0) << "the post did not wait";
    EXPECT_EQ(readFile("NEWS.TXT"), kOldAscii);
    EXPECT_EQ(readFile("post.err"), "dezidu: post: waiting for another publication of NEWS.TXT (process " +
                                        std::to_string(running) + ") to end\n");

    ASSERT_EQ(::write(go[1], "g", 1), 1);
    EXPECT_EQ(exitStatusOf(running), 0);
    EXPECT_EQ(ended == waiting ? (WIFEXITED(status) ? WEXITSTATUS(status) : -1) : exitStatusOf(waiting), 0);
    auto listed = run({"list"});
    EXPECT_EQ(listed.status, 0) << listed.err;
    auto entries = linesOf(listed.out);
    ASSERT_EQ(entries.size(), 2u);
    EXPECT_NE(entries[0].find("Waiting"), std::string::npos);
    EXPECT_EQ(entries[1], "  2  1994-03-07  Running");
    auto plain = readFile("NEWS.TXT");
    auto waitingAt = plain.find("Subject : Waiting");
    auto runningAt = plain.find("Subject : Running");
    EXPECT_NE(waitingAt, std::string::npos);
    EXPECT_NE(runningAt, std::string::npos);
    EXPECT_LT(waitingAt, runningAt);
    EXPECT_EQ(plain.substr(plain.size() - kOldAscii.size()), kOldAscii);
}

// list and check read under the news files' lock, shared: they wait while a publication holds it
// (so they never see one file new and the other old), but not for one another.
TEST_F(CommandTest, ListAndCheckWaitForAPublicationButNotForEachOther) {
    writeFile("dezidu.cfg", "=\r\n-\r\n12\r\n14\r\n11\r\nNEWS.TXT\r\nNEWS.ANS\r\n");
    writeFile("NEWS.TXT", kOldAscii);
    writeFile("NEWS.ANS", kOldAnsi);
    for (bool shared : {false, true}) {
        for (const char* reader : {"list", "check"}) {
            SCOPED_TRACE(std::string(reader) + (shared ? " beside another reader" : " while a publication runs"));
            int held[2];
            ASSERT_EQ(::pipe(held), 0);
            std::fflush(stdout);
            pid_t holder = ::fork();
            if (holder == 0) {
                LockWaiting waiting;
                waiting.shared = shared;
                NewsLock lock(systemFileSystem(), {""}, waiting);
                if (::write(held[1], "h", 1) != 1) ::_exit(3);
                for (;;) ::pause();
            }
            char byte;
            ASSERT_EQ(::read(held[0], &byte, 1), 1);
            std::filesystem::remove("post.err");
            pid_t reading = startBuiltPost({reader});
            ::usleep(1500 * 1000);
            int status = 0;
            pid_t ended = ::waitpid(reading, &status, WNOHANG);
            if (shared) {
                EXPECT_EQ(ended, reading) << "it waited for another reader";
                EXPECT_FALSE(fileExists("post.err") && readFile("post.err").find("waiting") != std::string::npos);
            } else {
                EXPECT_EQ(ended, 0) << "it read while a publication held the news files";
                EXPECT_EQ(readFile("post.err"), "dezidu: " + std::string(reader) +
                                                    ": waiting for another publication of NEWS.TXT (process " +
                                                    std::to_string(holder) + ") to end\n");
            }
            ::kill(holder, SIGKILL);
            ::waitpid(holder, nullptr, 0);
            if (ended != reading) {
                EXPECT_GE(exitStatusOf(reading), 0);
            }
            ::close(held[0]);
            ::close(held[1]);
        }
    }
}

}  // namespace
}  // namespace dezidu::testing
