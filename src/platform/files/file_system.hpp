// The seam under every file operation of the program. The system implementation forwards to the
// operating system; tests wrap it to make a chosen call fail. Calls answer like the system calls
// they stand for: -1 (or an empty optional) with errno set on failure.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace dezidu {

enum class OpenFor {
    reading,         // must exist
    writing,         // created or truncated
    appending,       // created if missing
    readingWriting,  // created if missing
    newExclusive,    // must not exist (a link there counts); created with permissions 0600
    folder,          // a folder, read only: to lock it or to sync it
    readingAtOnce,   // as reading, but never waits to open (a FIFO without a writer opens at once)
};

// Marks on a folder from here on name the process that holds its exclusive lock (at this plus
// its id); those below, a run that works in the folder.
constexpr std::int64_t kLockHolderMarks = std::int64_t{1} << 40;

// The longest path the system takes (its PATH_MAX).
constexpr std::size_t kLongestPath = 4096;

struct FileStatus {
    bool isRegular = false;
    bool isDirectory = false;
    bool isSymlink = false;  // only from linkStatus
    unsigned permissions = 0;
    std::int64_t size = 0;
    std::uint64_t device = 0;  // with the inode: which file it is, whatever its names
    std::uint64_t inode = 0;
    unsigned owner = 0;  // user and group ids
    unsigned group = 0;
    std::int64_t modified = 0;  // when the content last changed: nanoseconds since 1970
};

class FileSystem {
public:
    virtual ~FileSystem() = default;

    virtual int open(const std::string& path, OpenFor how) = 0;
    virtual long read(int fd, char* buffer, std::size_t count) = 0;
    // As read, from byte `offset` of the file on, leaving its position where it is.
    virtual long readAt(int fd, char* buffer, std::size_t count, std::int64_t offset) = 0;
    virtual long write(int fd, const char* data, std::size_t count) = 0;
    virtual int close(int fd) = 0;
    virtual int sync(int fd) = 0;
    // Starts writing `length` bytes from `offset` of a file open for writing to the disk, without
    // waiting for them, so that a later sync has less left to do; it makes nothing durable. 0 too
    // where the system cannot start it (the sync then writes everything).
    virtual int startWriteBack(int fd, std::int64_t offset, std::int64_t length) = 0;
    // Copies up to `count` bytes of the file open as `from`, from its byte `offset` on, to the
    // file open for writing as `to`, at its position, inside the system (no bytes pass through
    // the process): the bytes copied, 0 at the end of `from`. Fails with EXDEV, ENOSYS, EINVAL or
    // EOPNOTSUPP where the system cannot copy so (the caller then reads and writes).
    virtual long copyRange(int from, std::int64_t offset, int to, std::size_t count) = 0;
    virtual int setPermissions(int fd, unsigned permissions) = 0;
    virtual int setOwner(int fd, unsigned owner, unsigned group) = 0;
    virtual std::int64_t seek(int fd, std::int64_t offset) = 0;  // from the start
    virtual int rename(const std::string& from, const std::string& to) = 0;
    // As rename, but fails with EEXIST when `to` exists: nothing is ever overwritten.
    virtual int renameNoReplace(const std::string& from, const std::string& to) = 0;
    virtual int remove(const std::string& path) = 0;
    // 0 when this process may write `path` (a file, or a folder to create files in).
    virtual int checkWritable(const std::string& path) = 0;
    // The lock of a folder opened with OpenFor::folder, held until the descriptor is closed or
    // the process ends: exclusive, or `shared` with other shared ones; without `wait`, fails with
    // EWOULDBLOCK when another holds it so that it cannot be had.
    virtual int lockFolder(int fd, bool wait, bool shared) = 0;
    // A shared mark on a folder opened with OpenFor::folder, at position `at` (a process id):
    // marks do not exclude one another, and go with the descriptor or the process.
    virtual int markFolder(int fd, std::int64_t at) = 0;
    // The position of a mark on the folder, from `from` on for `length` positions (0: to the
    // end), that another descriptor holds; 0 when there is none.
    virtual std::int64_t otherMark(int fd, std::int64_t from, std::int64_t length) = 0;
    virtual int status(const std::string& path, FileStatus& result) = 0;      // follows links
    virtual int statusOf(int fd, FileStatus& result) = 0;                      // of an open file
    virtual int linkStatus(const std::string& path, FileStatus& result) = 0;  // does not
    virtual std::optional<std::string> linkTarget(const std::string& path) = 0;
    virtual std::optional<std::vector<std::string>> list(const std::string& directory) = 0;
    virtual int syncDirectory(const std::string& directory) = 0;
    virtual std::string currentDirectory() = 0;
    // The user's home folder ("" when it is not known).
    virtual std::string homeDirectory() = 0;
    // This process's id, to tell the user which process holds a folder.
    virtual std::int64_t processId() = 0;
    // The user this process acts as (its effective user id), and a user's login name ("" when
    // the user has none).
    virtual unsigned userId() = 0;
    virtual std::string userName(unsigned user) = 0;
    // Permission bits a newly created file gets (0666 less the umask).
    virtual unsigned newFilePermissions() = 0;
    // Whether threads may call it at once, each on descriptors of its own (the operating
    // system's may; one that keeps counts and logs, as the tests' does, asks for one call at a
    // time).
    virtual bool takesCallsAtOnce() const { return false; }
};

// The operating system's own file system.
FileSystem& systemFileSystem();

}  // namespace dezidu
