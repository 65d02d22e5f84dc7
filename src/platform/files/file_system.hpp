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
    newExclusive,    // must not exist; created with permissions 0600
};

struct FileStatus {
    bool isRegular = false;
    bool isDirectory = false;
    bool isSymlink = false;  // only from linkStatus
    unsigned permissions = 0;
    std::int64_t size = 0;
    std::uint64_t device = 0;  // with the inode: which file it is, whatever its names
    std::uint64_t inode = 0;
};

class FileSystem {
public:
    virtual ~FileSystem() = default;

    virtual int open(const std::string& path, OpenFor how) = 0;
    virtual long read(int fd, char* buffer, std::size_t count) = 0;
    virtual long write(int fd, const char* data, std::size_t count) = 0;
    virtual int close(int fd) = 0;
    virtual int sync(int fd) = 0;
    virtual int setPermissions(int fd, unsigned permissions) = 0;
    virtual std::int64_t seek(int fd, std::int64_t offset) = 0;  // from the start
    virtual int rename(const std::string& from, const std::string& to) = 0;
    virtual int remove(const std::string& path) = 0;
    virtual int status(const std::string& path, FileStatus& result) = 0;      // follows links
    virtual int linkStatus(const std::string& path, FileStatus& result) = 0;  // does not
    virtual std::optional<std::string> linkTarget(const std::string& path) = 0;
    virtual std::optional<std::vector<std::string>> list(const std::string& directory) = 0;
    virtual int syncDirectory(const std::string& directory) = 0;
    virtual std::string currentDirectory() = 0;
    // Permission bits a newly created file gets (0666 less the umask).
    virtual unsigned newFilePermissions() = 0;
};

// The operating system's own file system.
FileSystem& systemFileSystem();

}  // namespace dezidu
