// Syncs waited for together: made at once where the file system takes calls at once, one after
// another elsewhere; a failure names the first that failed, and the others are made all the same.
#include "platform/files/joint_syncs.hpp"

#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <mutex>
#include <set>

#include "platform/base/platform_error.hpp"
#include "platform/files/file_system.hpp"
#include "platform/files/owned_file.hpp"
#include "support/faulty_file_system.hpp"
#include "support/test_machine.hpp"

namespace dezidu {
namespace {

using testing::FaultyFileSystem;
using testing::Operation;
using testing::TemporaryFolder;
namespace fs = std::filesystem;

// The system's file system, taking calls at once, whose syncs each wait (a few seconds at most)
// until `expected` of them have begun: syncs made one after another never all begin. The order
// in which they began is kept.
class MeetingFileSystem final : public FileSystem {
public:
    // `expected` is the number of syncs that have to be under way together. Later ones find the
    // count already reached and do not wait.
    explicit MeetingFileSystem(std::size_t expected) : expected_(expected) {}
    // The sync of `fd` fails with EIO.
    void failSyncOf(int fd) { failing_ = fd; }
    // Reads met_ without taking the lock, so ask for it after syncTogether has returned, when no
    // sync is running any more.
    bool allMet() const { return met_; }
    std::set<int> synced() const {
        // The syncs may run on several threads, so the set is copied out under the lock that
        // meet() holds when it adds to it.
        std::lock_guard lock(mutex_);
        return synced_;
    }
    // -2 stands for a folder.
    std::vector<int> order() const {
        std::lock_guard lock(mutex_);
        return order_;
    }

    // The real sync is handed over as a function, so meet() can hold it back until the others have
    // begun, or leave it out for the descriptor that is to fail.
    int sync(int fd) override { return meet(fd, [&] { return real_.sync(fd); }); }
    int syncDirectory(const std::string& folder) override { return meet(-2, [&] { return real_.syncDirectory(folder); }); }
    // This answer is what lets syncTogether make the calls at once. If it were false, the syncs
    // would come one by one and each early one would wait out its time.
    bool takesCallsAtOnce() const override { return true; }

    // From here on the calls go straight to the system's file system, so the files under test are
    // real ones.
    int open(const std::string& path, OpenFor how) override { return real_.open(path, how); }
    long read(int fd, char* buffer, std::size_t count) override { return real_.read(fd, buffer, count); }
    long readAt(int fd, char* buffer, std::size_t count, std::int64_t offset) override {
        return real_.readAt(fd, buffer, count, offset);
    }
    long write(int fd, const char* data, std::size_t count) override { return real_.write(fd, data, count); }
    int close(int fd) override { return real_.close(fd); }
    int startWriteBack(int fd, std::int64_t offset, std::int64_t length) override { return real_.startWriteBack(fd, offset, length); }
    long copyRange(int from, std::int64_t offset, int to, std::size_t count) override { return real_.copyRange(from, offset, to, count); }
    int setPermissions(int fd, unsigned permissions) override { return real_.setPermissions(fd, permissions); }
    int setOwner(int fd, unsigned owner, unsigned group) override { return real_.setOwner(fd, owner, group); }
    std::int64_t seek(int fd, std::int64_t offset) override { return real_.seek(fd, offset); }
    int rename(const std::string& from, const std::string& to) override { return real_.rename(from, to); }
    int renameNoReplace(const std::string& from, const std::string& to) override { return real_.renameNoReplace(from, to); }
    int remove(const std::string& path) override { return real_.remove(path); }
    int checkWritable(const std::string& path) override { return real_.checkWritable(path); }
    int lockFolder(int fd, bool wait, bool shared) override { return real_.lockFolder(fd, wait, shared); }
    int markFolder(int fd, std::int64_t at) override { return real_.markFolder(fd, at); }
    std::int64_t otherMark(int fd, std::int64_t from, std::int64_t length) override { return real_.otherMark(fd, from, length); }
    int status(const std::string& path, FileStatus& result) override { return real_.status(path, result); }
    int statusOf(int fd, FileStatus& result) override { return real_.statusOf(fd, result); }
    int linkStatus(const std::string& path, FileStatus& result) override { return real_.linkStatus(path, result); }
    std::optional<std::string> linkTarget(const std::string& path) override { return real_.linkTarget(path); }
    std::optional<std::vector<std::string>> list(const std::string& folder) override { return real_.list(folder); }
    std::string currentDirectory() override { return real_.currentDirectory(); }
    std::string homeDirectory() override { return real_.homeDirectory(); }
    std::int64_t processId() override { return real_.processId(); }
    unsigned userId() override { return real_.userId(); }
    std::string userName(unsigned user) override { return real_.userName(user); }
    unsigned newFilePermissions() override { return real_.newFilePermissions(); }

private:
    template <typename Call>
    int meet(int fd, Call&& call) {
        {
            // A unique_lock because wait_for gives the lock up while it waits; otherwise no other
            // sync could get in to be counted.
            std::unique_lock lock(mutex_);
            ++begun_;
            arrived_.notify_all();
            // The wait stands left of && so that it takes place even when met_ is already false.
            // Once false, met_ stays false: with three syncs in turn the first two each time out
            // after 5 seconds, and the third, which finds the count at 3, cannot turn the result
            // back to true.
            met_ = arrived_.wait_for(lock, std::chrono::seconds(5), [&] { return begun_ >= expected_; }) && met_;
            // Noted before the check for failure, so a sync that is made to fail still counts as
            // made.
            synced_.insert(fd);
            order_.push_back(fd);
        }
        // The lock has been released by now, so the real syncs can overlap.
        if (fd == failing_) {
            // errno belongs to the thread that sets it, so the caller has to read it on the thread
            // that made this sync.
            errno = EIO;
            return -1;
        }
        return call();
    }

    FileSystem& real_ = systemFileSystem();
    std::size_t expected_;
    // No descriptor is -1, so no sync fails until failSyncOf names one.
    int failing_ = -1;
    mutable std::mutex mutex_;
    std::condition_variable arrived_;
    // Only ever goes up, so syncs that come after the meeting pass straight through.
    std::size_t begun_ = 0;
    bool met_ = true;
    std::set<int> synced_;
    std::vector<int> order_;
};

// Three new files of the folder, open for writing.
struct ThreeFiles {
    explicit ThreeFiles(FileSystem& fs) {
        for (const char* name : {"a.new", "b.new", "c.new"}) {
            // The plain name is given both as the path and as the name shown in messages, which is
            // why an error can be expected to say b.new.
            files.emplace_back(fs, name, OpenFor::newExclusive, name, "create");
            // Each file gets its own name as content, so there is something to sync.
            files.back().writeAll(name);
        }
    }
    // Three entries with a descriptor and no path, then the folder with -1 and its path. The
    // descriptors are bare numbers borrowed from `files`, so the list is of use only while this
    // object lives.
    std::vector<JointSync> syncs() const {
        std::vector<JointSync> all;
        for (const auto& file : files) all.push_back({file.descriptor(), {}, file.shown()});
        all.push_back({-1, fs::current_path().string(), "the folder ."});
        return all;
    }
    std::vector<OwnedFile> files;
};

TEST(JointSyncs, AreMadeAtOnceWhereTheFileSystemTakesCallsAtOnce) {
    // Declared first and therefore destroyed last, after the files in it.
    TemporaryFolder folder;
    // Three and not four: the folder is synced after the files are done. With four, the files
    // would wait for a sync that itself waits for them, and time out.
    MeetingFileSystem disk(3);
    ThreeFiles three(disk);
    syncTogether(disk, three.syncs());
    EXPECT_TRUE(disk.allMet()) << "a file's sync ended before the others began";
    // The three descriptors and the -2 of the folder.
    EXPECT_EQ(disk.synced().size(), 4u);
    // The folder once the files are synced.
    EXPECT_EQ(disk.order().back(), -2);
}

TEST(JointSyncs, AFailureNamesTheFirstThatFailedAndTheOthersAreStillMade) {
    TemporaryFolder folder;
    MeetingFileSystem disk(3);
    ThreeFiles three(disk);
    auto syncs = three.syncs();
    // Entry 1 is b.new, the middle one, so there is a file before it and one after it that must be
    // synced in spite of the failure.
    disk.failSyncOf(syncs[1].descriptor);
    try {
        syncTogether(disk, syncs);
        // Reached only if syncTogether returns without throwing; without this line a swallowed
        // failure would pass the test.
        ADD_FAILURE() << "the failed sync went unreported";
    } catch (const PlatformError& e) {
        EXPECT_EQ(e.number(), 57);
        // The text is made of the action, the name shown for the file and the system's message for
        // EIO.
        EXPECT_EQ(e.detail(), "write to disk b.new: Input/output error");
    }
    // Both other files and even the folder have been synced, although b.new failed.
    EXPECT_EQ(disk.synced().size(), 4u);
}

TEST(JointSyncs, AreMadeInTurnWhereTheFileSystemTakesOneCallAtATime) {
    TemporaryFolder folder;
    FaultyFileSystem disk;
    ThreeFiles three(disk);
    auto syncs = three.syncs();
    // Chosen by file name here, not by descriptor as in the test above.
    disk.failFor(Operation::sync, "b.new", EIO);
    // Clears what opening and writing the three files has logged, so that the log compared below
    // holds the syncs alone.
    disk.resetCounts();
    try {
        syncTogether(disk, syncs);
        ADD_FAILURE() << "the failed sync went unreported";
    } catch (const PlatformError& e) {
        EXPECT_EQ(e.detail(), "write to disk b.new: Input/output error");
    }
    // In the order given, up to the one that failed.
    EXPECT_EQ(disk.log(), (std::vector<std::string>{"sync " + std::to_string(syncs[0].descriptor),
                                                    "sync " + std::to_string(syncs[1].descriptor) + " FAILED"}));
}

}  // namespace
}  // namespace dezidu
