// The owning types of the file layer: a descriptor that closes itself, a file that is removed
// unless kept, a folder held for its lock, and the path steps; each failure names its step.
#include "platform/files/owned_file.hpp"

#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <functional>
#include <string>

#include "platform/base/platform_error.hpp"
#include "platform/files/file_steps.hpp"
#include "platform/files/open_folder.hpp"
#include "support/faulty_file_system.hpp"
#include "support/test_machine.hpp"

namespace dezidu {
namespace {

using testing::FaultyFileSystem;
using testing::Operation;
using testing::readFile;
using testing::TemporaryFolder;
using testing::writeFile;
namespace fs = std::filesystem;

// The detail of the PlatformError that `step` throws; "" when it throws none.
std::string failureOf(const std::function<void()>& step) {
    // Only a PlatformError is turned into text here; an exception of another type passes through
    // and fails the calling test, so it cannot be mistaken for a named step.
    try {
        step();
    } catch (const PlatformError& e) {
        return e.detail();
    }
    return "";
}

// Runs the whole life of a new file once per case, with the first call of one operation made to
// fail. The detail must be the step, then the name given to the constructor, then the system's
// text for the errno.
TEST(OwnedFile, EachFailingStepIsNamedWithTheFileAsShown) {
    TemporaryFolder folder;
    const struct {
        const char* step;
        Operation op;
        int errnoValue;
        const char* detail;
    } cases[] = {
        {"create", Operation::open, EACCES, "create the copy: Permission denied"},
        {"write", Operation::write, EIO, "write the copy: Input/output error"},
        {"sync", Operation::sync, EIO, "write to disk the copy: Input/output error"},
        {"close", Operation::close, EIO, "close the copy: Input/output error"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.step);
        // The file must be gone before each round, because newExclusive refuses a name that
        // exists. The write case leaves new.txt behind, so without this the sync and close cases
        // would fail at the open instead.
        fs::remove("new.txt");
        FaultyFileSystem faulty;
        faulty.failAt(c.op, 1, c.errnoValue);
        // All four steps run in one lambda, so the first that throws ends it and the OwnedFile is
        // destroyed on the way out.
        EXPECT_EQ(failureOf([&] {
                      OwnedFile file(faulty, "new.txt", OpenFor::newExclusive, "the copy", "create");
                      file.writeAll("text");
                      file.sync();
                      file.close();
                  }),
                  c.detail);
        // Whatever failed, the descriptor was given back: every open has its close.
        EXPECT_EQ(faulty.calls(Operation::close), faulty.calls(Operation::open) - (c.op == Operation::open ? 1 : 0));
    }
}

TEST(OwnedFile, ADescriptorIsClosedOnceWhenItGoesOrWhenClosed) {
    TemporaryFolder folder;
    writeFile("old.txt", "old");
    FaultyFileSystem faulty;
    {
        OwnedFile file(faulty, "old.txt", OpenFor::reading, "old.txt");
        char buffer[8];
        // The read returns the 3 bytes there are, fewer than the 8 asked for, and the next one
        // returns 0 at the end of the file.
        EXPECT_EQ(file.read(buffer, sizeof buffer), 3u);
        EXPECT_EQ(file.read(buffer, sizeof buffer), 0u);
    }
    EXPECT_EQ(faulty.calls(Operation::close), 1);
    {
        OwnedFile file(faulty, "old.txt", OpenFor::reading, "old.txt");
        // Three things could close this descriptor: the explicit close and the destructors of both
        // objects. The total may rise only from 1 to 2.
        auto moved = std::move(file);
        moved.close();
    }
    EXPECT_EQ(faulty.calls(Operation::close), 2);
}

TEST(OwnedFile, NothingThereIsNoneAndOtherFailuresThrow) {
    TemporaryFolder folder;
    FaultyFileSystem faulty;
    EXPECT_FALSE(OwnedFile::openIfThere(faulty, "missing.txt", OpenFor::reading, "missing.txt").has_value());
    writeFile("there.txt", "x");
    // The call number counts from the making of the FaultyFileSystem: the look for missing.txt was
    // open 1, so this one is open 2.
    faulty.failAt(Operation::open, 2, EACCES);
    EXPECT_EQ(failureOf([&] { OwnedFile::openIfThere(faulty, "there.txt", OpenFor::reading, "there.txt"); }),
              "open there.txt: Permission denied");
}

TEST(FileUnderway, TheFileGoesUnlessItWasKept) {
    TemporaryFolder folder;
    FaultyFileSystem faulty;
    writeFile("dropped", "x");
    writeFile("kept", "y");
    { FileUnderway dropped(faulty, "dropped"); }
    {
        // Without keep() the destructor would delete the file at the end of this scope, as it does
        // with "dropped".
        FileUnderway kept(faulty, "kept");
        kept.keep();
    }
    EXPECT_FALSE(fs::exists("dropped"));
    EXPECT_EQ(readFile("kept"), "y");
}

TEST(FileSteps, AMissingFileIsLetPastAndAnyOtherFailureNamed) {
    TemporaryFolder folder;
    FaultyFileSystem faulty;
    EXPECT_NO_THROW(removeIfThere(faulty, "missing"));
    EXPECT_FALSE(linkStatusIfThere(faulty, "missing").has_value());
    EXPECT_FALSE(statusIfThere(faulty, "missing", "the news file").has_value());
    writeFile("a", "x");
    fs::create_directory("d");
    // The file "a" stands where a folder is needed, so the system reports ENOTDIR rather than
    // ENOENT; this variant reads that as none too.
    EXPECT_FALSE(linkStatusIfReachable(faulty, "a/b").has_value());  // through a file
    EXPECT_TRUE(linkStatusIfThere(faulty, "a").has_value());

    faulty.failAt(Operation::remove, 2, EACCES);
    EXPECT_EQ(failureOf([&] { removeIfThere(faulty, "a"); }), "delete a: Permission denied");
    // Three link status calls have gone before, the one through a file among them, so the next is
    // number 4.
    faulty.failAt(Operation::linkStatus, 4, EIO);
    EXPECT_EQ(failureOf([&] { linkStatusIfThere(faulty, "a"); }), "look at a: Input/output error");
    // statusOf has no answer for a missing file, so absence is a failure here, unlike in
    // statusIfThere.
    EXPECT_EQ(failureOf([&] { statusOf(faulty, "missing", "the folder of the news file"); }),
              "the folder of the news file: No such file or directory");
}

TEST(FileSteps, RenamesTellAnotherDiskAndATakenNameFromAFailure) {
    TemporaryFolder folder;
    FaultyFileSystem faulty;
    writeFile("from", "x");
    writeFile("taken", "y");
    // A taken name gives false and leaves both files as they were; "from" is still needed by the
    // renames below.
    EXPECT_FALSE(renameIfFree(faulty, "from", "taken", "create taken"));
    EXPECT_EQ(readFile("taken"), "y");
    faulty.renameAcrossDevices("far");
    EXPECT_FALSE(renameOnOneDisk(faulty, "from", "far", "move from"));
    EXPECT_TRUE(renameOnOneDisk(faulty, "from", "near", "move from"));
    EXPECT_EQ(readFile("near"), "x");
    // The refused move to "far" was rename 1 and the move to "near" rename 2. The earlier
    // renameIfFree is not counted under this operation.
    faulty.failAt(Operation::rename, 3, EACCES);
    EXPECT_EQ(failureOf([&] { renameOnOneDisk(faulty, "near", "other", "move near"); }),
              "move near: Permission denied");
}

TEST(OpenFolder, ALockHeldElsewhereIsBusyUntilItsFolderGoes) {
    TemporaryFolder folder;
    FaultyFileSystem faulty;
    // Held by pointer so that the first folder can be destroyed, and its lock with it, while the
    // second stays open.
    auto first = std::make_unique<OpenFolder>(faulty, ".", "open the folder .");
    OpenFolder second(faulty, ".", "open the folder .");
    EXPECT_TRUE(first->lock(false, "lock the folder ."));
    // Both folders are open in the same process, so the lock belongs to the opening and not to the
    // process. Busy is a false result, not an exception.
    EXPECT_FALSE(second.lock(false, "lock the folder ."));
    first.reset();
    EXPECT_TRUE(second.lock(false, "lock the folder ."));

    // Locks 1 to 3 were made above, the refused one included. ENOLCK is not the busy case, so it
    // must throw.
    faulty.failAt(Operation::lockFolder, 4, ENOLCK);
    OpenFolder third(faulty, ".", "open the folder .");
    EXPECT_EQ(failureOf([&] { third.lock(false, "lock the folder ."); }), "lock the folder .: No locks available");
}

}  // namespace
}  // namespace dezidu
