// A news path that is a FIFO or a device, in every command, as the built program: each refuses it
// within a second (error 64), never blocking on the FIFO or reading the device without end.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <thread>

#include "publish/expected_news.hpp"
#include "shell/command_runs.hpp"
#include "support/settings_text.hpp"

namespace dezidu::testing {
namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

struct BuiltRun {
    int status = -1;  // -1: killed, as it did not end in time
    Clock::duration took{};
};

// The built program with `arguments`, killed if it has not ended after `limit`.
BuiltRun runBuilt(const std::vector<std::string>& arguments, std::chrono::seconds limit) {
    std::fflush(stdout);
    auto started = Clock::now();
    pid_t child = ::fork();
    if (child == 0) {
        std::freopen("body.txt", "r", stdin);
        std::freopen("/dev/null", "w", stdout);
        std::freopen("err.txt", "w", stderr);
        execBuiltProgram(arguments);
    }
    BuiltRun run;
    int status = 0;
    for (;;) {
        if (::waitpid(child, &status, WNOHANG) == child) break;
        if (Clock::now() - started > limit) {
            ::kill(child, SIGKILL);
            ::waitpid(child, &status, 0);
            run.took = Clock::now() - started;
            return run;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    run.took = Clock::now() - started;
    run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return run;
}

TEST_F(CommandTest, ANewsPathThatIsAFifoOrADeviceIsRefusedAtOnceByEveryCommand) {
    writeFile("dezidu.cfg", testing::settingsBytes());
    writeFile("body.txt", "Hello\n");
    const struct {
        const char* name;
        std::function<void(const char*)> make;
    } kinds[] = {
        {"a FIFO", [](const char* path) { ASSERT_EQ(::mkfifo(path, 0644), 0); }},
        {"a link to /dev/zero", [](const char* path) { fs::create_symlink("/dev/zero", path); }},
    };
    // Each command, and the news files it reads ("" both).
    const std::vector<std::pair<std::vector<std::string>, std::string>> commands = {
        {{"post", "-s", "Hello", "body.txt"}, ""}, {{"list"}, ""}, {{"remove", "1"}, ""}, {{"trim", "--keep", "1"}, ""},
        {{"view"}, "NEWS.ANS"}, {{"view", "--plain"}, "NEWS.TXT"}, {{"check"}, ""},
        {{"edit", "1", "body.txt"}, ""}, {{"repair", "--from", "plain"}, ""}, {{"export", "--html", "-"}, "NEWS.ANS"},
        {{"news"}, "NEWS.ANS"}, {{"news", "--plain"}, "NEWS.TXT"},
    };
    for (const auto& kind : kinds) {
        for (const char* special : {"NEWS.TXT", "NEWS.ANS"}) {
            for (const auto& [command, reads] : commands) {
                if (!reads.empty() && reads != special) continue;
                SCOPED_TRACE(std::string(kind.name) + " as " + special + ", " + ::testing::PrintToString(command));
                fs::remove("NEWS.TXT");
                fs::remove("NEWS.ANS");
                writeFile(std::string(special) == "NEWS.TXT" ? "NEWS.ANS" : "NEWS.TXT", kOldAscii);
                kind.make(special);
                auto run = runBuilt(command, std::chrono::seconds(5));
                EXPECT_EQ(run.status, 1) << readFile("err.txt");
                EXPECT_LT(run.took, std::chrono::seconds(1));
                auto err = readFile("err.txt");
                EXPECT_NE(err.find("(error 64)"), std::string::npos) << err;
                EXPECT_NE(err.find(special), std::string::npos) << err;
            }
        }
    }
}

}  // namespace
}  // namespace dezidu::testing
