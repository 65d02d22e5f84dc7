// A news folder that other users may write, tried as one of them would: files planted under
// Dezidu's own names, links planted in a sticky folder, links changed while a post holds the news
// files, and several spellings of one new news file posting at once. The other user is a child
// process that takes another user id; the posts are the built program or the command line run in
// this process. Needs root (to be another user), else it is skipped.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <fcntl.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <map>
#include <thread>

#include "headless/headless_front_end.hpp"
#include "platform/machine/platform.hpp"
#include "shell/command_runs.hpp"
#include "shell/run.hpp"
#include "support/settings_text.hpp"

namespace dezidu::testing {
namespace {

namespace fs = std::filesystem;

constexpr uid_t kOtherUser = 54321;
const std::string kSettings = settingsBytes("news/NEWS.TXT", "news/NEWS.ANS");

// Runs `plant` in a child process as another user; true when it did all it was asked.
template <typename Plant>
bool asAnotherUser(Plant&& plant) {
    pid_t child = ::fork();
    if (child == 0) {
        if (::setgid(kOtherUser) != 0 || ::setuid(kOtherUser) != 0) ::_exit(9);
        ::umask(022);
        ::_exit(plant() ? 0 : 1);
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

bool writeAsIs(const std::string& path, const std::string& bytes) {
    int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (fd < 0) return false;
    bool whole = ::write(fd, bytes.data(), bytes.size()) == static_cast<ssize_t>(bytes.size());
    return ::close(fd) == 0 && whole;
}

// A record as Dezidu writes one, naming what the test wants.
std::string counted(const std::string& text) { return std::to_string(text.size()) + ":" + text; }
std::string recordOf(const std::vector<std::string>& lines) {
    std::string text = "dezidu update 1\n";
    for (const auto& line : lines) text += line + "\n";
    return text + "end\n";
}
std::string moveLine(const fs::path& from, const fs::path& to) { return "move " + counted(from) + " " + counted(to); }
std::string spentLine(const fs::path& file) {
    struct stat st {};
    ::lstat(file.c_str(), &st);
    return "spent " + std::to_string(st.st_dev) + " " + std::to_string(st.st_ino) + " " + counted(file);
}
std::string copyLine(const fs::path& folder) { return "copy " + counted(folder); }

// Everything under `root` but $TMPDIR: each entry's owner, mode, and the size and hash of its
// content or its link's target.
std::map<std::string, std::string> snapshot(const fs::path& root) {
    std::map<std::string, std::string> seen;
    for (const auto& entry : fs::recursive_directory_iterator(root)) {
        auto name = fs::relative(entry.path(), root).string();
        if (name == "tmp" || name.rfind("tmp/", 0) == 0) continue;
        struct stat st {};
        ::lstat(entry.path().c_str(), &st);
        std::string what = std::to_string(st.st_uid) + " " + std::to_string(st.st_mode) + " ";
        if (S_ISLNK(st.st_mode)) what += "-> " + fs::read_symlink(entry.path()).string();
        else if (S_ISREG(st.st_mode)) {
            auto content = readFile(entry.path());
            what += std::to_string(content.size()) + " bytes, hash " + std::to_string(std::hash<std::string>{}(content));
        }
        seen[name] = what;
    }
    return seen;
}

class SharedFolderTest : public CommandTest {
protected:
    void SetUp() override {
        CommandTest::SetUp();
        if (::geteuid() != 0) GTEST_SKIP() << "being another user needs root";
        fs::permissions(folder.path(), fs::perms(0755));
        fs::create_directory("news");
        writeFile("dezidu.cfg", kSettings);
        for (const char* subject : {"First", "Second"}) ASSERT_EQ(run({"post", "-s", subject}, "Body\n").status, 0);
        fs::permissions("news", fs::perms(0777));
        fs::create_directory("private");
        writeFile("private/secret.txt", "the sysop's own\n");
        writeFile("private/dezidu.cfg", kSettings);
        writeFile("private/DEZIDU.TMP", "a body being written\n");
        fs::permissions("private", fs::perms(0700));
        fs::create_directory("outside");
    }
    fs::path at(const std::string& name) const { return folder.path() / name; }
};

// Each plant, before each command that changes the news files: the command fails with one line
// that names the file and its owner (error 70), and no file anywhere changes.
TEST_F(SharedFolderTest, WhatAnotherUserPlantsIsLeftAloneAndNamed) {
    const struct {
        const char* name;
        std::function<bool()> plant;   // as the other user
        std::function<void()> ownPlant;  // as this user: a record no run of Dezidu writes
        std::string named;  // the file the line names
    } plants[] = {
        {"another user's record moving their file to any path",
         [&] {
             return writeAsIs(at("news/evil.txt"), "* * * * * root sh /tmp/x\n") &&
                    writeAsIs(at("news/.dezidu-publication"),
                              recordOf({moveLine(at("news/evil.txt"), at("outside/cron")), spentLine(at("private/secret.txt"))}));
         },
         nullptr, "news/.dezidu-publication"},
        {"another user's new file", [&] { return writeAsIs(at("news/.dezidu-plain.new"), "their news\n"); }, nullptr,
         "news/.dezidu-plain.new"},
        {"a record moving a new file out of the folder", nullptr,
         [&] {
             writeFile(at("news/.dezidu-plain.new"), "new\n");
             writeFile(at("news/.dezidu-publication"), recordOf({moveLine(at("news/.dezidu-plain.new"), at("outside/planted"))}));
         },
         "news/.dezidu-publication"},
        {"a record moving a file that is no new file", nullptr,
         [&] {
             writeFile(at("news/evil.txt"), "evil\n");
             writeFile(at("news/.dezidu-publication"), recordOf({moveLine(at("news/evil.txt"), at("news/NEWS.TXT"))}));
         },
         "news/.dezidu-publication"},
        {"a record deleting a file elsewhere", nullptr,
         [&] { writeFile(at("news/.dezidu-publication"), recordOf({spentLine(at("private/dezidu.cfg"))})); },
         "news/.dezidu-publication"},
        {"a record deleting a body outside its own folders", nullptr,
         [&] { writeFile(at("news/.dezidu-publication"), recordOf({spentLine(at("private/DEZIDU.TMP")), copyLine(at("news"))})); },
         "news/.dezidu-publication"},
        {"a record deleting another file of a folder it names", nullptr,
         [&] {
             writeFile(at("news/.dezidu-publication"),
                       recordOf({spentLine(at("private/secret.txt")), copyLine(at("private")), copyLine(at("news"))}));
         },
         "news/.dezidu-publication"},
        {"a record that is a link", nullptr,
         [&] {
             writeFile(at("outside/record"), recordOf({}));
             fs::create_symlink(at("outside/record"), at("news/.dezidu-publication"));
         },
         "news/.dezidu-publication"},
        {"a new file that is a link", nullptr,
         [&] { fs::create_symlink(at("private/secret.txt"), at("news/.dezidu-ansi.new")); }, "news/.dezidu-ansi.new"},
    };
    const std::vector<std::vector<std::string>> commands = {
        {"post", "-s", "Third"}, {"remove", "1"}, {"trim", "--keep", "1"}};
    for (const auto& plant : plants) {
        for (const auto& command : commands) {
            SCOPED_TRACE(std::string(plant.name) + ", then " + command[0]);
            if (plant.plant) {
                ASSERT_TRUE(asAnotherUser(plant.plant));
            }
            if (plant.ownPlant) plant.ownPlant();
            auto before = snapshot(folder.path());
            auto result = run(command, "Body\n");
            EXPECT_EQ(result.status, 1);
            auto lines = linesOf(result.err);
            ASSERT_EQ(lines.size(), 1u) << result.err;
            EXPECT_NE(lines[0].find(at(plant.named).string() + " (owner "), std::string::npos) << lines[0];
            EXPECT_NE(lines[0].find("(error 70)"), std::string::npos) << lines[0];
            EXPECT_EQ(snapshot(folder.path()), before);
            EXPECT_TRUE(temporariesLeft().empty());
            for (const char* name : {"news/evil.txt", "news/.dezidu-publication", "news/.dezidu-plain.new",
                                     "news/.dezidu-ansi.new", "outside/record"})
                fs::remove(at(name));
        }
    }
    // Once they are gone, the news files are Dezidu's again.
    EXPECT_EQ(run({"post", "-s", "Third"}, "Body\n").status, 0);
}

// The full-screen program with another user's record in the news folder: the menu shows the file
// and its owner, and the settings form is reached, so the paths can be changed.
TEST_F(SharedFolderTest, AFullScreenStartShowsWhatItLeavesAloneAndReachesTheSettingsForm) {
    copyScreenImages();
    ASSERT_TRUE(asAnotherUser([&] { return writeAsIs(at("news/.dezidu-publication"), recordOf({})); }));
    auto before = snapshot(folder.path());

    HeadlessFrontEnd terminal;
    terminal.type("x");
    Platform machine(terminal);
    std::string boxRow;
    terminal.type("y<Enter>");
    ProgramEnd end;
    try {
        end = runProgram(machine);
    } catch (const ScriptExhausted&) {
    }
    bool formShown = false;
    for (int row = 1; row <= 25; ++row) formShown |= terminal.row(row).find("ASCII News File Path") != std::string::npos;
    EXPECT_TRUE(formShown);
    EXPECT_EQ(snapshot(folder.path()), before);

    // The box itself, on the menu, before a key is pressed.
    HeadlessFrontEnd waiting;
    waiting.type("x");
    Platform second(waiting);
    try {
        runProgram(second);
    } catch (const ScriptExhausted&) {
    }
    for (int row = 1; row <= 25; ++row)
        if (waiting.row(row).find("Left alone") != std::string::npos) boxRow = waiting.row(row);
    EXPECT_NE(boxRow.find(".dezidu-publication (owner"), std::string::npos) << boxRow;

    // A bulletin written all the same: its publication fails with the same line, and the body is
    // kept as a rescue copy; the news files are as they were.
    HeadlessFrontEnd writing;
    writing.setToday({1997, 2, 1});
    writing.type("xy<Down><Enter>Meeting<Enter>Hello<Enter>World<F2>");
    Platform third(writing);
    ProgramEnd failed;
    try {
        failed = runProgram(third);
    } catch (const ScriptExhausted&) {
    }
    EXPECT_EQ(failed.exitStatus, 1);
    EXPECT_NE(failed.errorLine.find("error 70: " + at("news/.dezidu-publication").string() + " (owner"), std::string::npos)
        << failed.errorLine;
    EXPECT_NE(failed.errorLine.find("dezidu.sav"), std::string::npos) << failed.errorLine;
    EXPECT_EQ(readFile("dezidu.sav"), "Hello\r\nWorld \r\n");
    auto after = snapshot(folder.path());
    after.erase("dezidu.sav");
    EXPECT_EQ(after, before);
}

// In a sticky folder every user may write, a link is followed only when this user or the folder's
// owner made it; elsewhere links are followed as always.
TEST_F(SharedFolderTest, ALinkPlantedInAStickyOpenFolderIsNotFollowed) {
    writeFile("outside/passwd", "root:x:0:0::/root:/bin/sh\n");
    const struct {
        const char* name;
        unsigned mode;
        bool byOther;
        bool followed;
    } cases[] = {
        {"sticky, open to all, another user's link", 01777, true, false},
        {"sticky, open to all, this user's link", 01777, false, true},
        {"open to all but not sticky, another user's link", 0777, true, true},
        {"sticky, not open to others, another user's link", 01775, true, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove_all("shared");
        fs::create_directory("shared");
        fs::permissions("shared", fs::perms(c.mode));
        writeFile("outside/passwd", "root:x:0:0::/root:/bin/sh\n");
        writeFile("dezidu.cfg", settingsBytes("shared/NEWS.TXT", "shared/NEWS.ANS"));
        auto link = [&] { return ::symlink(at("outside/passwd").c_str(), at("shared/NEWS.TXT").c_str()) == 0; };
        if (c.byOther) {
            if (c.mode == 01775) {
                ASSERT_EQ(::chown("shared", 0, kOtherUser), 0);
            }
            ASSERT_TRUE(asAnotherUser(link));
        } else {
            ASSERT_TRUE(link());
        }
        auto result = run({"post", "-s", "Hello"}, "Body\n");
        if (c.followed) {
            EXPECT_EQ(result.status, 0) << result.err;
            EXPECT_NE(readFile("outside/passwd").find("Subject : Hello"), std::string::npos);
        } else {
            EXPECT_EQ(result.status, 1);
            EXPECT_NE(result.err.find("(error 64)"), std::string::npos) << result.err;
            EXPECT_NE(result.err.find("sticky"), std::string::npos) << result.err;
            EXPECT_EQ(readFile("outside/passwd"), "root:x:0:0::/root:/bin/sh\n");
            EXPECT_EQ(folderContents("shared"), std::set<std::string>{"NEWS.TXT"});
        }
    }
}

pid_t startBuilt(const std::vector<std::string>& arguments, const std::string& folder, const std::string& input) {
    pid_t child = ::fork();
    if (child == 0) {
        if (::chdir(folder.c_str()) != 0) ::_exit(126);
        writeAsIs("in.txt", input);
        std::freopen("in.txt", "r", stdin);
        std::freopen("err.txt", "a", stderr);
        execBuiltProgram(arguments);
    }
    return child;
}

// True while another process holds the lock of `folder`.
bool lockHeld(const std::string& folder) {
    int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY);
    bool held = ::flock(fd, LOCK_EX | LOCK_NB) != 0;
    ::close(fd);
    return held;
}

std::size_t occurrences(const std::string& text, const std::string& part) {
    std::size_t count = 0;
    for (auto at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++count;
    return count;
}

// A post holds the news files (stopped); a second waits; the link the plain path is changes to
// another file; the first goes on. Every byte of both files and both bulletins are kept.
TEST_F(SharedFolderTest, ALinkChangedWhileAPostHoldsTheNewsFilesLosesNothing) {
    fs::create_directory("board");
    fs::create_directory("store");
    std::string oldA, oldB = "The other file's news.\r\n";
    for (int line = 0; oldA.size() < (32u << 20); ++line) oldA += "Old news line " + std::to_string(line) + " of a.txt\r\n";
    writeFile("store/a.txt", oldA);
    writeFile("store/b.txt", oldB);
    writeFile("board/NEWS.ANS", "");
    fs::create_symlink("../store/a.txt", "board/NEWS.TXT");
    writeFile("board/dezidu.cfg", settingsBytes());

    pid_t first = startBuilt({"post", "-s", "First"}, "board", "One\n");
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (!lockHeld(at("store")) && std::chrono::steady_clock::now() < deadline) {
    }
    ::kill(first, SIGSTOP);
    pid_t second = startBuilt({"post", "-s", "Second"}, "board", "Two\n");
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    fs::remove("board/NEWS.TXT");
    fs::create_symlink("../store/b.txt", "board/NEWS.TXT");
    ::kill(first, SIGCONT);
    EXPECT_EQ(exitStatusOf(first), 0) << readFile("board/err.txt");
    EXPECT_EQ(exitStatusOf(second), 0) << readFile("board/err.txt");

    auto a = readFile("store/a.txt"), b = readFile("store/b.txt");
    auto both = a + b;
    EXPECT_EQ(occurrences(both, oldA), 1u) << "a.txt's old news";
    EXPECT_EQ(occurrences(both, oldB), 1u) << "b.txt's old news";
    EXPECT_EQ(occurrences(both, "Subject : First"), 1u);
    EXPECT_EQ(occurrences(both, "Subject : Second"), 1u);
    // The coloured file, a file of its own, has both.
    auto coloured = readFile("board/NEWS.ANS");
    EXPECT_EQ(occurrences(coloured, "First"), 1u);
    EXPECT_EQ(occurrences(coloured, "Second"), 1u);
    EXPECT_EQ(folderContents("store"), (std::set<std::string>{"a.txt", "b.txt"}));
}

// A news file replaced by another program (an editor saving it) while a post builds its new
// content: the post does not rename its result over the replacement, which it never read; it
// starts over and publishes on top of it.
TEST_F(SharedFolderTest, ANewsFileReplacedWhileAPostBuildsIsNotLost) {
    fs::create_directory("board");
    std::string old;
    for (int line = 0; old.size() < (32u << 20); ++line) old += "Old news line " + std::to_string(line) + "\r\n";
    writeFile("board/dezidu.cfg", "=\r\n-\r\n12\r\n14\r\n11\r\nNEWS.TXT\r\nNEWS.ANS\r\n");
    const std::string edited = "Edited by hand while the post ran.\r\n";
    for (int attempt = 0; attempt < 10; ++attempt) {
        writeFile("board/NEWS.TXT", old);
        writeFile("board/NEWS.ANS", "");
        pid_t post = startBuilt({"post", "-s", "First"}, "board", "One\n");
        // Stopped once it has read a part of the old news into its working file.
        auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        for (bool reading = false; !reading && std::chrono::steady_clock::now() < deadline;) {
            for (const auto& name : temporariesLeft()) {
                std::error_code missing;
                reading |= fs::file_size(temporaries_ / name / "dezidu.asc", missing) > (1u << 20) && !missing;
            }
        }
        ::kill(post, SIGSTOP);
        // Only a stop while the new content is still being built shows it; else try again.
        bool building = !fileExists("board/.dezidu-plain.new") && !fileExists("board/.dezidu-publication") &&
                        readFile("board/NEWS.TXT").size() == old.size();
        if (building) {
            writeFile("board/edited.new", edited);
            fs::rename("board/edited.new", "board/NEWS.TXT");
        }
        ::kill(post, SIGCONT);
        EXPECT_EQ(exitStatusOf(post), 0) << readFile("board/err.txt");
        if (!building) continue;
        auto plain = readFile("board/NEWS.TXT");
        EXPECT_EQ(occurrences(plain, "Subject : First"), 1u);
        EXPECT_EQ(plain.substr(plain.size() - edited.size()), edited) << "the replacement is lost";
        EXPECT_EQ(plain.find("Old news line"), std::string::npos);
        return;
    }
    GTEST_SKIP() << "no stop fell while the post was building";
}

// Four settings name one news file that does not exist yet, each in its own way; they post at
// once. Whatever the order, one pair of news files holds all four bulletins.
TEST_F(SharedFolderTest, FourSpellingsOfOneNewFilePostingAtOnceEndInOnePair) {
    const char* const spellings[][2] = {
        {"../one/news.txt", "../one/news.ans"},
        {"../one/NEWS.TXT", "../one/NEWS.ANS"},
        {"../linked/news.txt", "../linked/News.Ans"},
        {"../one/../one/news.txt", "../one/../one/news.ans"},
    };
    for (int round = 0; round < 8; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        fs::remove_all("one");
        fs::remove("linked");
        fs::create_directory("one");
        fs::create_directory_symlink("one", "linked");
        std::vector<pid_t> posts;
        for (int i = 0; i < 4; ++i) {
            auto name = "board" + std::to_string(i);
            fs::create_directories(name);
            writeFile(fs::path(name) / "dezidu.cfg", settingsBytes(spellings[i][0], spellings[i][1]));
        }
        for (int i = 0; i < 4; ++i)
            posts.push_back(startBuilt({"post", "-s", "Post " + std::to_string(i)}, "board" + std::to_string(i), "Hi\n"));
        for (pid_t post : posts) {
            EXPECT_EQ(exitStatusOf(post), 0);
        }
        auto made = folderContents("one");
        ASSERT_EQ(made.size(), 2u) << ::testing::PrintToString(made);
        for (const auto& name : made)
            for (int i = 0; i < 4; ++i)
                EXPECT_EQ(occurrences(readFile(fs::path("one") / name), "Post " + std::to_string(i)), 1u) << name;
    }
}

// A sysop who is not root, posting to a sticky folder open to all, finds a leftover that root's
// run left there, which the sysop may not remove: the post fails with one line that names it and
// its owner, and changes nothing.
TEST_F(SharedFolderTest, ALeftoverTheSysopMayNotRemoveIsNamedWithItsOwner) {
    fs::create_directory("sticky");
    fs::permissions("sticky", fs::perms(01777));
    fs::create_directories("sysop/tmp");
    writeFile("sysop/dezidu.cfg", "=\r\n-\r\n12\r\n14\r\n11\r\n../sticky/NEWS.TXT\r\n../sticky/NEWS.ANS\r\n");
    writeFile("sysop/body.txt", "Body\n");
    writeFile("sticky/NEWS.TXT", "");
    writeFile("sticky/NEWS.ANS", "");
    for (const char* path : {"sysop", "sysop/tmp", "sysop/dezidu.cfg", "sysop/body.txt", "sticky/NEWS.TXT", "sticky/NEWS.ANS"})
        ASSERT_EQ(::chown(path, kOtherUser, kOtherUser), 0) << path;
    writeFile("sticky/.dezidu-plain.new", "root's new file\n");
    auto before = snapshot(at("sticky"));

    std::fflush(stdout);
    pid_t post = ::fork();
    if (post == 0) {
        if (::chdir(at("sysop").c_str()) != 0 || ::setgid(kOtherUser) != 0 || ::setuid(kOtherUser) != 0) ::_exit(126);
        ::setenv("TMPDIR", at("sysop/tmp").c_str(), 1);
        std::freopen("/dev/null", "r", stdin);
        std::freopen("err.txt", "w", stderr);
        std::string binary = std::string(DEZIDU_BINARY_DIR) + "/dezidu";
        ::execl(binary.c_str(), binary.c_str(), "post", "-s", "Hello", "body.txt", static_cast<char*>(nullptr));
        ::_exit(127);
    }
    EXPECT_EQ(exitStatusOf(post), 1);
    auto lines = linesOf(readFile("sysop/err.txt"));
    ASSERT_EQ(lines.size(), 1u) << readFile("sysop/err.txt");
    EXPECT_NE(lines[0].find(at("sticky/.dezidu-plain.new").string() + " (owner root (uid 0)) is left from an earlier run"),
              std::string::npos)
        << lines[0];
    EXPECT_NE(lines[0].find("(error 70)"), std::string::npos) << lines[0];
    EXPECT_EQ(snapshot(at("sticky")), before);
    EXPECT_EQ(folderContents("sysop/tmp"), std::set<std::string>{});
}

}  // namespace
}  // namespace dezidu::testing
