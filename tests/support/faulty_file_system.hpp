// A file system for tests that forwards every call to the real one and makes chosen calls fail.
//
//     FaultyFileSystem fs;
//     Platform machine{terminal, fs};
//     fs.failAt(Operation::sync, 1, EIO);          // the first sync fails with EIO, later ones work
//     fs.failAt(Operation::write, 3, ENOSPC, true); // the third write and every one after it fail
//
// Calls are counted per operation from 1, from the moment the wrapper is made (`resetCounts()`
// starts again). A failing call does not reach the real file system and answers as the system
// call would: -1 (or an empty optional) with errno set. The one exception is close, which is
// forwarded first and then reported as failed, as Linux releases the descriptor even when close
// fails; so an injected close failure leaks nothing.
//
// Every call is logged, in order, one line each, whether it failed or not:
//     "open <path> <how> -> <fd>"   how: reading writing appending readingWriting newExclusive
//     "read <fd>"  "write <fd> <count>"  "close <fd>"  "sync <fd>"  "chmod <fd> <octal>"
//     "writeback <fd> <offset> <length>"
//     "seek <fd> <offset>"  "rename <from> <to>"  "remove <path>"  "status <path>"
//     "lstat <path>"  "readlink <path>"  "list <folder>"  "syncdir <folder>"
//     "chown <fd> <owner> <group>"  "renamenew <from> <to>"  "writable <path>"
//     "lock <fd> waiting" or "lock <fd> trying"  "mark <fd> <at>"  "marks <fd>"
//     (an open's how is also "folder")
// A failed call has " FAILED" added (an open that failed logs "-> -1 FAILED").
// `pathOf(fd)` gives the path the descriptor was opened under, so a test can tie a sync to the
// rename of the same file.
//
// Faults may also be tied to a file: `failFor(Operation::open, "DEZIDU.TMP", ENOSPC)` fails every
// open whose path ends in that name (compared without regard to case; calls on a descriptor go
// by the path it was opened under, a rename by its target).
//
// Crash mode, for tests that run the program in a child process: `crashAt(Operation::rename, 2)`
// ends the process with `_exit` at the second rename, before it reaches the file system, as a
// power cut or a kill would; with `tearWrite`, a write that crashes first writes half its bytes.
#pragma once

#include <map>
#include <functional>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

#include "platform/files/file_system.hpp"

namespace dezidu::testing {

enum class Operation {
    open,
    read,
    write,
    close,
    sync,
    setPermissions,
    seek,
    rename,
    remove,
    status,
    linkStatus,
    linkTarget,
    list,
    syncDirectory,
    setOwner,
    renameNoReplace,
    checkWritable,
    lockFolder,
    markFolder,
    otherMark,
    startWriteBack,
    statusOf,
    copyRange,
};

// Every operation, with the word that starts its entries in the log.
struct OperationEntry {
    Operation op;
    const char* name;
};
constexpr OperationEntry kOperationTable[] = {
    {Operation::open, "open"},
    {Operation::read, "read"},
    {Operation::write, "write"},
    {Operation::close, "close"},
    {Operation::sync, "sync"},
    {Operation::setPermissions, "chmod"},
    {Operation::seek, "seek"},
    {Operation::rename, "rename"},
    {Operation::remove, "remove"},
    {Operation::status, "status"},
    {Operation::linkStatus, "lstat"},
    {Operation::linkTarget, "readlink"},
    {Operation::list, "list"},
    {Operation::syncDirectory, "syncdir"},
    {Operation::setOwner, "chown"},
    {Operation::renameNoReplace, "renamenew"},
    {Operation::checkWritable, "writable"},
    {Operation::lockFolder, "lock"},
    {Operation::markFolder, "mark"},
    {Operation::otherMark, "marks"},
    {Operation::startWriteBack, "writeback"},
    {Operation::statusOf, "fstat"},
    {Operation::copyRange, "copyrange"},
};
// Each operation once, in the order of the enum, the last one included.
constexpr bool tableHoldsEachOperation() {
    for (std::size_t i = 0; i < std::size(kOperationTable); ++i)
        if (static_cast<std::size_t>(kOperationTable[i].op) != i) return false;
    return std::size(kOperationTable) == static_cast<std::size_t>(Operation::copyRange) + 1;
}
static_assert(tableHoldsEachOperation(), "kOperationTable must list every Operation in order");

// "open", "write", ... as in the log.
const char* operationName(Operation op);

class FaultyFileSystem final : public FileSystem {
public:
    explicit FaultyFileSystem(FileSystem& real = systemFileSystem()) : real_(real) {}

    // The `nth` call of `op` (counted from 1) fails with `errnoValue`; with `fromThenOn`, every
    // later call of `op` fails too. Several faults may be armed at once.
    void failAt(Operation op, int nth, int errnoValue, bool fromThenOn = false);
    // Calls of `op` on a file whose name is `fileName` fail with `errnoValue`: every one after the
    // first `skip` such calls, or only `times` of them when `times` is not negative.
    void failFor(Operation op, std::string fileName, int errnoValue, int skip = 0, int times = -1);
    // The first call of `op` for which `which(path, logEntry)` holds fails with `errnoValue`
    // (the path as `failedPaths` gives it; the entry as the log shows it, the open mode included).
    using CallTest = std::function<bool(const std::string& path, const std::string& entry)>;
    void failFirst(Operation op, CallTest which, int errnoValue);
    // Renames to a file of the name `fileName` answer EXDEV, as when the file comes from another
    // file system; such answers are part of the disk, not faults (they are not counted).
    void renameAcrossDevices(std::string fileName) { acrossDevices_.push_back(std::move(fileName)); }
    // Runs `action` just before the first call of `op` for which `which` holds, to change the
    // files at that moment (a folder removed while the bulletin is written, ...).
    void actAt(Operation op, CallTest which, std::function<void()> action);
    // The `nth` call of `op` ends the process with `_exit(exitCode)` instead of being made.
    void crashAt(Operation op, int nth, int exitCode = kCrashExitCode, bool tearWrite = false);
    static constexpr int kCrashExitCode = 99;
    // Disarms every fault (the counts and the log stay).
    void clearFaults() {
        faults_.clear();
        fileFaults_.clear();
        firstFaults_.clear();
        actions_.clear();
        crash_.reset();
    }
    // Counts start from zero again and the log is emptied.
    void resetCounts();

    // How often `op` was called, and how many injected faults have fired so far.
    int calls(Operation op) const;
    int faultsFired() const { return fired_; }
    // The bytes read (or copied in the system) from files whose name is `fileName`, compared
    // without regard to case.
    std::int64_t bytesReadFrom(const std::string& fileName) const;

    const std::vector<std::string>& log() const { return log_; }
    // The path of each call that was made to fail, in order (a call on a descriptor gives the
    // path it was opened under, a rename its target).
    const std::vector<std::string>& failedPaths() const { return failedPaths_; }
    // The path descriptor `fd` was last opened under ("" when unknown).
    std::string pathOf(int fd) const;

    int open(const std::string& path, OpenFor how) override;
    long read(int fd, char* buffer, std::size_t count) override;
    long readAt(int fd, char* buffer, std::size_t count, std::int64_t offset) override;  // as a read
    long write(int fd, const char* data, std::size_t count) override;
    int close(int fd) override;
    int sync(int fd) override;
    int startWriteBack(int fd, std::int64_t offset, std::int64_t length) override;
    long copyRange(int from, std::int64_t offset, int to, std::size_t count) override;
    int statusOf(int fd, FileStatus& result) override;
    int setPermissions(int fd, unsigned permissions) override;
    int setOwner(int fd, unsigned owner, unsigned group) override;
    int renameNoReplace(const std::string& from, const std::string& to) override;
    int checkWritable(const std::string& path) override;
    int lockFolder(int fd, bool wait, bool shared) override;
    int markFolder(int fd, std::int64_t at) override;
    std::int64_t otherMark(int fd, std::int64_t from, std::int64_t length) override;
    std::string homeDirectory() override { return real_.homeDirectory(); }
    std::int64_t processId() override { return real_.processId(); }
    unsigned userId() override { return real_.userId(); }
    std::string userName(unsigned user) override { return real_.userName(user); }
    std::int64_t seek(int fd, std::int64_t offset) override;
    int rename(const std::string& from, const std::string& to) override;
    int remove(const std::string& path) override;
    int status(const std::string& path, FileStatus& result) override;
    int linkStatus(const std::string& path, FileStatus& result) override;
    std::optional<std::string> linkTarget(const std::string& path) override;
    std::optional<std::vector<std::string>> list(const std::string& directory) override;
    int syncDirectory(const std::string& directory) override;
    std::string currentDirectory() override { return real_.currentDirectory(); }
    unsigned newFilePermissions() override { return real_.newFilePermissions(); }
    // It keeps its counts and log for one call at a time; a test whose threads call it one at a
    // time all the same may have it say that it takes calls at once.
    bool takesCallsAtOnce() const override { return callsAtOnce_; }
    void sayCallsAtOnce() { callsAtOnce_ = true; }

private:
    bool callsAtOnce_ = false;
    struct Fault {
        Operation op;
        int nth;
        int errnoValue;
        bool fromThenOn;
    };

    struct FileFault {
        Operation op;
        std::string fileName;
        int errnoValue;
        int skip;
        int times;
    };
    struct FirstFault {
        Operation op;
        CallTest which;
        int errnoValue;
        bool fired = false;
    };
    struct Action {
        Operation op;
        CallTest which;
        std::function<void()> action;
        bool done = false;
    };
    struct Crash {
        Operation op;
        int nth;
        int exitCode;
        bool tearWrite;
    };

    // Counts the call and logs `entry`; returns the errno to fail with, or 0 to go ahead. A call
    // that is to crash the process does not return (see `crashes` for a torn write).
    int enter(Operation op, std::string entry, const std::string& path = {});
    // True when this call of `op` is the one to crash at.
    bool crashes(Operation op) const;
    void markFailed() { log_.back() += " FAILED"; }
    // The one way of every call but open and close: counted and logged as `entry`, failed as the
    // system call would (`failed`, errno set) when a fault is armed for it, else made by `call`.
    template <typename Result, typename Call>
    Result forward(Operation op, std::string entry, const std::string& path, Result failed, Call&& call);
    // The log entry of a call on a descriptor ("sync 5"), with `rest` after it, or on a path.
    static std::string onDescriptor(Operation op, int fd, const std::string& rest = {});
    static std::string onPath(Operation op, const std::string& path);

    FileSystem& real_;
    std::vector<Fault> faults_;
    std::vector<FileFault> fileFaults_;
    std::vector<FirstFault> firstFaults_;
    std::vector<Action> actions_;
    std::vector<std::string> acrossDevices_;
    std::optional<Crash> crash_;
    std::map<Operation, int> calls_;
    std::map<int, std::string> paths_;
    std::map<std::string, std::int64_t> bytesRead_;  // by path
    std::vector<std::string> log_;
    std::vector<std::string> failedPaths_;
    int fired_ = 0;
};

// Runs `run` in a child process on a file system that ends the process at the `nth` call of `op`
// (after writing half of the bytes when `tearWrite`). Gives the child's exit status: the crash's
// kCrashExitCode when the call was reached, else what `run` returned (3 when it threw); -1 when
// the child did not exit normally.
int exitStatusOfRunDyingAt(Operation op, int nth, bool tearWrite, const std::function<int(FaultyFileSystem&)>& run);

}  // namespace dezidu::testing
