// A file sent on to the disk beside its writing: every step is asked for, and a step the system
// refuses fails the writing, on a thread of its own as at once.
#include "publish/web/write_back.hpp"

#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/base/platform_error.hpp"
#include "platform/files/file_system.hpp"
#include "platform/files/owned_file.hpp"
#include "support/faulty_file_system.hpp"
#include "support/test_machine.hpp"

namespace dezidu {
namespace {

TEST(WriteBackTest, EveryStepIsAskedForInOrder) {
    testing::TemporaryFolder folder;
    testing::FaultyFileSystem disk;
    OwnedFile file(disk, "page.htm", OpenFor::newExclusive, "page.htm");
    file.writeAll(std::string(3000, 'x'));
    {
        WriteBack writeBack(file, false);
        writeBack.send(0, 1000);
        writeBack.send(1000, 2000);
        writeBack.finish();
        writeBack.send(3000, 0);
    }
    auto fd = std::to_string(file.descriptor());
    std::vector<std::string> asked;
    for (const auto& entry : disk.log())
        if (entry.rfind("writeback", 0) == 0) asked.push_back(entry);
    EXPECT_EQ(asked, (std::vector<std::string>{"writeback " + fd + " 0 1000", "writeback " + fd + " 1000 2000",
                                               "writeback " + fd + " 3000 0"}));
}

// Only the thread calls the file system while the writing waits for it, one call at a time.
TEST(WriteBackTest, AStepTheSystemRefusesFailsTheWritingOnAThreadAsAtOnce) {
    testing::TemporaryFolder folder;
    for (bool beside : {true, false}) {
        SCOPED_TRACE(beside ? "on a thread" : "at once");
        std::filesystem::remove("page.htm");
        testing::FaultyFileSystem disk;
        disk.sayCallsAtOnce();
        OwnedFile file(disk, "page.htm", OpenFor::newExclusive, "page.htm");
        file.writeAll(std::string(3000, 'x'));
        disk.failAt(testing::Operation::startWriteBack, 2, EIO);
        WriteBack writeBack(file, beside);
        writeBack.send(0, 1000);
        int failed = testing::errorNumberOf([&] {
            writeBack.send(1000, 1000);
            writeBack.send(2000, 1000);
            writeBack.finish();
        });
        EXPECT_EQ(failed, err::deviceIo);
        // The steps after the one refused are not asked for.
        EXPECT_EQ(disk.calls(testing::Operation::startWriteBack), 2);
        EXPECT_EQ(testing::errorNumberOf([&] { writeBack.finish(); }), 0);  // told once
    }
}

// A writing that fails elsewhere leaves the thread's steps and what it found to the end.
TEST(WriteBackTest, AWritingThatEndsWithoutFinishingWaitsForTheThread) {
    testing::TemporaryFolder folder;
    testing::FaultyFileSystem disk;
    disk.sayCallsAtOnce();
    OwnedFile file(disk, "page.htm", OpenFor::newExclusive, "page.htm");
    file.writeAll(std::string(3000, 'x'));
    disk.failAt(testing::Operation::startWriteBack, 1, EIO);
    {
        WriteBack writeBack(file, true);
        writeBack.send(0, 1000);
        writeBack.send(1000, 1000);
    }
    EXPECT_EQ(disk.calls(testing::Operation::startWriteBack), 1);
}

}  // namespace
}  // namespace dezidu
