// The file of the callers' marks: one line per caller, found again by name without regard to
// case, every other line kept; a failing disk or a crash at any call leaves the old file or the
// new one; callers on many nodes at once lose none of each other's marks.
#include "door/caller_marks.hpp"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include "platform/files/file_system.hpp"
#include "platform/files/files.hpp"
#include "support/fault_checks.hpp"
#include "support/faulty_file_system.hpp"
#include "support/test_machine.hpp"

namespace dezidu::testing {
namespace {

CallerMark markOn(int day, std::vector<std::string> present = {}, std::vector<std::string> unseen = {}) {
    return {{2026, 12, day}, std::move(present), std::move(unseen)};
}

TEST(CallerMarks, EachCallerFindsTheirOwnMark) {
    TemporaryFolder folder;
    Files files(systemFileSystem());
    EXPECT_EQ(readCallerMark(files, callerKey("Jane Doe", 1)), std::nullopt);
    saveCallerMark(files, callerKey("Jane Doe", 1), markOn(20, {"20261220-00000000000000aa"}, {"20261201-00000000000000bb", "20261130-00000000000000cc"}));
    saveCallerMark(files, callerKey("", 17), markOn(21));
    saveCallerMark(files, callerKey("\x8e" "sa \x99lund", 2), markOn(22, {}, {"x"}));

    EXPECT_EQ(readCallerMark(files, callerKey("JANE DOE", 9)),
              markOn(20, {"20261220-00000000000000aa"}, {"20261201-00000000000000bb", "20261130-00000000000000cc"}));
    EXPECT_EQ(readCallerMark(files, callerKey("", 17)), markOn(21));
    EXPECT_EQ(readCallerMark(files, callerKey("", 18)), std::nullopt);
    EXPECT_EQ(readCallerMark(files, callerKey("\x8e" "SA \x99LUND", 3)), markOn(22, {}, {"x"}));
    // A name that is a number is not the record of that number.
    EXPECT_EQ(readCallerMark(files, callerKey("17", 0)), std::nullopt);

    // A caller's line changed in place; a line Dezidu did not write is kept as it is.
    auto file = readFile(kMarksFileName);
    writeFile(kMarksFileName, file + "# the sysop's note\n");
    saveCallerMark(files, callerKey("jane doe", 1), markOn(23));
    EXPECT_EQ(readCallerMark(files, callerKey("Jane Doe", 1)), markOn(23));
    EXPECT_EQ(readCallerMark(files, callerKey("", 17)), markOn(21));
    auto after = readFile(kMarksFileName);
    EXPECT_NE(after.find("# the sysop's note\n"), std::string::npos);
    EXPECT_EQ(after.find("2026-12-20"), std::string::npos);
    EXPECT_TRUE(fileExists(kMarksLockName));
}

// Every call of the save made to fail: the marks file holds its old bytes (the failure reported)
// or its new ones, and no temporary is left.
TEST(CallerMarks, AFailingDiskLeavesTheOldFileOrTheNew) {
    TemporaryFolder folder;
    {
        Files files(systemFileSystem());
        saveCallerMark(files, callerKey("Ann", 1), markOn(1, {"a"}));
        saveCallerMark(files, callerKey("Bob", 2), markOn(1, {}, {"b"}));
    }
    const auto old = readFile(kMarksFileName);
    std::string fresh;
    CallCounts total;
    {
        FaultyFileSystem disk;
        Files files(disk);
        saveCallerMark(files, callerKey("ann", 1), markOn(2, {"c"}));
        fresh = readFile(kMarksFileName);
        for (Operation op : kEveryOperation) total[op] = disk.calls(op);
        writeFile(kMarksFileName, old);
    }
    ASSERT_NE(old, fresh);
    int runs = forEachFailingCall({}, total, [&](FaultyFileSystem& disk) {
        writeFile(kMarksFileName, old);
        Files files(disk);
        bool failed = errorNumberOf([&] { saveCallerMark(files, callerKey("ann", 1), markOn(2, {"c"})); }) != 0;
        auto now = readFile(kMarksFileName);
        if (failed) EXPECT_TRUE(now == old || now == fresh);
        else EXPECT_EQ(now, fresh);
        EXPECT_EQ(temporariesIn(), std::vector<std::string>{});
    });
    EXPECT_GT(runs, 0);
}

TEST(CallerMarks, ACrashAtAnyCallLeavesTheOldFileOrTheNew) {
    TemporaryFolder folder;
    {
        Files files(systemFileSystem());
        saveCallerMark(files, callerKey("Ann", 1), markOn(1, {"a"}));
    }
    const auto old = readFile(kMarksFileName);
    std::string fresh;
    CallCounts total;
    {
        FaultyFileSystem disk;
        Files files(disk);
        saveCallerMark(files, callerKey("Bob", 2), markOn(2, {}, {"b"}));
        fresh = readFile(kMarksFileName);
        for (Operation op : kEveryOperation) total[op] = disk.calls(op);
    }
    int moments = forEachDyingCall({Operation::write, Operation::sync, Operation::close, Operation::rename}, {}, total,
                     [&](Operation op, int nth, bool tear) {
                         writeFile(kMarksFileName, old);
                         exitStatusOfRunDyingAt(op, nth, tear, [](FaultyFileSystem& disk) {
                             Files files(disk);
                             saveCallerMark(files, callerKey("Bob", 2), markOn(2, {}, {"b"}));
                             return 0;
                         });
                         auto now = readFile(kMarksFileName);
                         EXPECT_TRUE(now == old || now == fresh) << now;
                     });
    EXPECT_GT(moments, 0);
}

// In a sticky folder open to all, links that another user planted at the marks' names are not
// followed: nothing is made or changed where they point.
TEST(CallerMarks, LinksPlantedByAnotherUserInAStickyFolderAreNotFollowed) {
    if (::geteuid() != 0) GTEST_SKIP() << "planting as another user needs root";
    TemporaryFolder folder;
    std::filesystem::create_directory("outside");
    writeFile("outside/passwd", "root:x:0:0::/root:/bin/sh\n");
    std::filesystem::create_directory("board");
    std::filesystem::permissions("board", std::filesystem::perms(01777));
    const struct {
        const char* name;
        const char* target;
    } plants[] = {{kMarksLockName, "outside/nologin"}, {kMarksFileName, "outside/passwd"}};
    for (const auto& plant : plants) {
        SCOPED_TRACE(plant.name);
        for (const char* name : {kMarksLockName, kMarksFileName}) std::filesystem::remove(std::filesystem::path("board") / name);
        auto link = std::filesystem::path("board") / plant.name;
        ASSERT_EQ(::symlink((folder.path() / plant.target).c_str(), link.c_str()), 0);
        ASSERT_EQ(::lchown(link.c_str(), 4321, 4321), 0);
        std::filesystem::current_path("board");
        Files files(systemFileSystem());
        EXPECT_EQ(errorNumberOf([&] { saveCallerMark(files, callerKey("Ann", 1), markOn(1)); }), err::badFileName);
        std::filesystem::current_path(folder.path());
        EXPECT_EQ(readFile("outside/passwd"), "root:x:0:0::/root:/bin/sh\n");
        EXPECT_EQ(folderContents("outside"), std::set<std::string>{"passwd"});
    }
}

// Eight nodes, each saving its caller's mark again and again at the same time as the others.
TEST(CallerMarks, CallersOnManyNodesAtOnceLoseNoMarks) {
    TemporaryFolder folder;
    constexpr int kNodes = 8, kCalls = 25;
    std::vector<pid_t> nodes;
    for (int node = 0; node < kNodes; ++node) {
        pid_t pid = ::fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            int status = 0;
            try {
                Files files(systemFileSystem());
                for (int call = 1; call <= kCalls; ++call)
                    saveCallerMark(files, callerKey("Caller " + std::to_string(node), 0), markOn(call, {"n" + std::to_string(node)}));
            } catch (...) {
                status = 1;
            }
            ::_exit(status);
        }
        nodes.push_back(pid);
    }
    for (pid_t pid : nodes) {
        int status = 0;
        ::waitpid(pid, &status, 0);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    }
    Files files(systemFileSystem());
    for (int node = 0; node < kNodes; ++node)
        EXPECT_EQ(readCallerMark(files, callerKey("caller " + std::to_string(node), 0)), markOn(kCalls, {"n" + std::to_string(node)}))
            << node;
}

}  // namespace
}  // namespace dezidu::testing
