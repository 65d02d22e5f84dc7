// post, remove and trim killed at points spread over their run, as the built program: the next
// command leaves no copy of the news in $TMPDIR, and the body of a post that was not published is
// kept as a rescue copy, said on stderr.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <thread>

#include "publish/readers/bulletin_index.hpp"
#include "shell/command_runs.hpp"
#include "support/settings_text.hpp"

namespace dezidu::testing {
namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

pid_t startBuilt(const std::vector<std::string>& arguments, const std::string& input) {
    writeFile("in.txt", input);
    std::fflush(stdout);
    pid_t child = ::fork();
    if (child == 0) {
        std::freopen("in.txt", "r", stdin);
        std::freopen("/dev/null", "w", stdout);
        std::freopen("err.txt", "a", stderr);
        execBuiltProgram(arguments);
    }
    return child;
}

void waitFor(pid_t child) {
    int status = 0;
    while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
}

bool holds(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

class KilledCommandsTest : public CommandTest {
protected:
    void SetUp() override {
        CommandTest::SetUp();
        writeFile("dezidu.cfg", settingsBytes());
        std::string old;
        for (int line = 0; old.size() < (8u << 20); ++line) old += "Old news line " + std::to_string(line) + "\r\n";
        writeFile("NEWS.TXT", old);
        writeFile("NEWS.ANS", old);
        for (const char* subject : {"One", "Two", "Three"}) ASSERT_EQ(run({"post", "-s", subject}, "Earlier\n").status, 0);
    }

    // How long an undisturbed run of `arguments` takes.
    Clock::duration timeOf(const std::vector<std::string>& arguments, const std::string& input) {
        auto plain = readFile("NEWS.TXT"), coloured = readFile("NEWS.ANS");
        auto started = Clock::now();
        waitFor(startBuilt(arguments, input));
        auto took = Clock::now() - started;
        writeFile("NEWS.TXT", plain);
        writeFile("NEWS.ANS", coloured);
        return took;
    }
};

TEST_F(KilledCommandsTest, TheNextCommandLeavesNoCopyOfTheNewsAndKeepsWhatWasNotPublished) {
    const std::vector<std::vector<std::string>> commands = {{"post", "-s", "Killed"}, {"remove", "1"}, {"trim", "--keep", "1"}};
    constexpr int kKills = 8;
    for (const auto& command : commands) {
        SCOPED_TRACE(command[0]);
        auto undisturbed = timeOf(command, "Body\n");
        std::vector<std::string> bodies, bodiesWritten;
        fs::remove("err.txt");
        for (int i = 0; i < kKills; ++i) {
            auto body = "Body of killed post " + std::to_string(i);
            bodies.push_back(body);
            pid_t child = startBuilt(command, body + "\n");
            std::this_thread::sleep_for(undisturbed * (i + 1) / kKills);
            // Stopped first, to see whether it had written the body into its working folder.
            ::kill(child, SIGSTOP);
            int status = 0;
            ::waitpid(child, &status, WUNTRACED);
            bool written = false;
            for (const auto& name : temporariesLeft())
                written |= holds(readFile(temporaries_ / name / "DEZIDU.TMP"), body);
            if (written) bodiesWritten.push_back(body);
            ::kill(child, SIGKILL);
            waitFor(child);
        }
        auto next = run({"post", "-s", "Next"}, "The next one\n");
        ASSERT_EQ(next.status, 0) << next.err;
        EXPECT_TRUE(temporariesLeft().empty()) << ::testing::PrintToString(temporariesLeft());

        auto plain = readFile("NEWS.TXT"), coloured = readFile("NEWS.ANS");
        EXPECT_EQ(indexBulletins(plain).bulletins.size(), indexBulletins(coloured).bulletins.size());
        if (command[0] != "post") continue;
        std::string kept;
        for (const auto& name : folderContents())
            if (name.rfind("dezidu.sav", 0) == 0) kept += readFile(name);
        std::size_t rescuedBodies = 0;
        for (const auto& body : bodies) {
            bool published = holds(plain, body), rescued = holds(kept, body);
            rescuedBodies += rescued;
            EXPECT_FALSE(published && rescued) << body << " is published and kept";
            // One killed before it had the body in hand leaves it with its caller.
            bool written = std::find(bodiesWritten.begin(), bodiesWritten.end(), body) != bodiesWritten.end();
            if (written) {
                EXPECT_TRUE(published || rescued) << body << " is lost";
            }
            if (published) {
                EXPECT_TRUE(holds(coloured, body)) << body << " is in the plain file only";
            }
        }
        // Each run tells of what it kept, the killed ones too (of those before them).
        auto told = linesOf(readFile("err.txt") + next.err);
        std::size_t keptLines = 0;
        for (const auto& line : told) {
            if (!holds(line, "did not publish (it was stopped) is kept in dezidu.sav")) continue;
            ++keptLines;
            // With the command that posts it, its subject to be filled in.
            EXPECT_TRUE(holds(line, "; to post it: dezidu post --cp437 -s SUBJECT dezidu.sav")) << line;
        }
        EXPECT_EQ(keptLines, rescuedBodies) << readFile("err.txt") + next.err;
        std::cout << "[          ] " << rescuedBodies << " of " << kKills << " killed posts were not published\n";
    }
}

// A post killed after it made its body file but before it wrote any of it left nothing typed: the
// sweep removes that folder without a rescue copy, and keeps the one beside it that holds text.
TEST_F(KilledCommandsTest, AnEmptyBodyLeftBehindIsNoRescueCopy) {
    for (const auto& [name, body] : {std::pair{"dezidu-post-aaaaaa", ""}, std::pair{"dezidu-post-bbbbbb", "Typed\r\n"}}) {
        auto folder = temporaries_ / name;
        fs::create_directory(folder);
        fs::permissions(folder, fs::perms::owner_all, fs::perm_options::replace);
        writeFile(folder / "DEZIDU.TMP", body);
    }
    auto next = run({"post", "-s", "Next"}, "The next one\n");
    ASSERT_EQ(next.status, 0) << next.err;
    EXPECT_TRUE(temporariesLeft().empty()) << ::testing::PrintToString(temporariesLeft());
    std::vector<std::string> kept;
    for (const auto& name : folderContents())
        if (name.rfind("dezidu.sav", 0) == 0) kept.push_back(readFile(name));
    EXPECT_EQ(kept, std::vector<std::string>{"Typed\r\n"});
    auto told = linesOf(next.err);
    EXPECT_EQ(std::count_if(told.begin(), told.end(), [](const std::string& line) { return holds(line, "is kept in dezidu.sav"); }), 1)
        << next.err;
}

}  // namespace
}  // namespace dezidu::testing
