// The file-system seam, forwarded to POSIX.
#include "platform/files/file_system.hpp"

#include <dirent.h>
#include <fcntl.h>
#include <pwd.h>
#include <stdio.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>

namespace dezidu {

// PATH_MAX sizes the path buffers below; the build stops if the constant known to callers differs
// from it.
static_assert(kLongestPath == PATH_MAX);

namespace {

int flagsFor(OpenFor how) {
    switch (how) {
    case OpenFor::reading: return O_RDONLY;
    case OpenFor::writing: return O_WRONLY | O_CREAT | O_TRUNC;
    case OpenFor::appending: return O_WRONLY | O_CREAT | O_APPEND;
    case OpenFor::readingWriting: return O_RDWR | O_CREAT;
    // The open fails when the name is already taken, even by a link that leads nowhere.
    case OpenFor::newExclusive: return O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW;
    case OpenFor::folder: return O_RDONLY | O_DIRECTORY;
    // O_NONBLOCK keeps the open of a named pipe from waiting for a writer, and O_NOCTTY keeps a
    // terminal from becoming the controlling one.
    case OpenFor::readingAtOnce: return O_RDONLY | O_NONBLOCK | O_NOCTTY;
    }
    return O_RDONLY;
}

FileStatus fromStat(const struct stat& st) {
    FileStatus s;
    s.isRegular = S_ISREG(st.st_mode);
    s.isDirectory = S_ISDIR(st.st_mode);
    s.isSymlink = S_ISLNK(st.st_mode);
    // Keeps the permission bits with set-user-ID, set-group-ID and sticky, and drops the file type
    // held in the same number.
    s.permissions = st.st_mode & 07777;
    s.size = st.st_size;
    s.device = st.st_dev;
    s.inode = st.st_ino;
    s.owner = st.st_uid;
    s.group = st.st_gid;
    // Nanoseconds since the epoch: 2 s and 5 ns give 2000000005. The cast comes first so that the
    // multiplication is done in 64 bits.
    s.modified = static_cast<std::int64_t>(st.st_mtim.tv_sec) * 1'000'000'000 + st.st_mtim.tv_nsec;
    return s;
}

// Hands each call to the system and holds no fields of its own. Unless a method does otherwise, a
// failure comes back as a negative result or an empty optional, with errno left for the caller to
// read at once. Calls that a signal may interrupt are mostly repeated here on EINTR.
class SystemFileSystem final : public FileSystem {
public:
    int open(const std::string& path, OpenFor how) override {
        // A file made exclusively starts readable and writable by its owner alone; others get 0666
        // less the process's umask.
        unsigned mode = how == OpenFor::newExclusive ? 0600 : 0666;
        int fd;
        // O_CLOEXEC keeps the descriptor from passing to programs this process runs.
        do fd = ::open(path.c_str(), flagsFor(how) | O_CLOEXEC, mode);
        while (fd < 0 && errno == EINTR);
        return fd;
    }
    long read(int fd, char* buffer, std::size_t count) override {
        long n;
        do n = ::read(fd, buffer, count);
        while (n < 0 && errno == EINTR);
        return n;
    }
    long readAt(int fd, char* buffer, std::size_t count, std::int64_t offset) override {
        long n;
        // pread neither uses nor moves the descriptor's position, so reads at several offsets can
        // share one descriptor.
        do n = ::pread(fd, buffer, count, static_cast<off_t>(offset));
        while (n < 0 && errno == EINTR);
        return n;
    }
    long write(int fd, const char* data, std::size_t count) override {
        long n;
        do n = ::write(fd, data, count);
        while (n < 0 && errno == EINTR);
        return n;
    }
    // Not repeated on EINTR: Linux has released the descriptor by then, and its number may already
    // belong to another open.
    int close(int fd) override { return ::close(fd); }
    int sync(int fd) override { return ::fsync(fd); }
    int startWriteBack(int fd, std::int64_t offset, std::int64_t length) override {
        int result;
        // Only starts the writing and does not wait for it, so it is no substitute for sync.
        do result = ::sync_file_range(fd, offset, length, SYNC_FILE_RANGE_WRITE);
        while (result < 0 && errno == EINTR);
        // A file system or a kernel without it: the sync at the end does all the writing.
        if (result < 0 && (errno == ENOSYS || errno == EOPNOTSUPP || errno == EINVAL || errno == ESPIPE)) return 0;
        return result;
    }
    long copyRange(int from, std::int64_t offset, int to, std::size_t count) override {
        off_t at = offset;
        long n;
        // Reads from the given offset without moving the source's position; the null makes the
        // target be written at its own position, which moves on. Fewer bytes than asked may be
        // copied, and 0 means the source has ended.
        do n = ::copy_file_range(from, &at, to, nullptr, count, 0);
        while (n < 0 && errno == EINTR);
        return n;
    }
    int setPermissions(int fd, unsigned permissions) override { return ::fchmod(fd, permissions); }
    int setOwner(int fd, unsigned owner, unsigned group) override { return ::fchown(fd, owner, group); }
    std::int64_t seek(int fd, std::int64_t offset) override { return ::lseek(fd, offset, SEEK_SET); }
    int rename(const std::string& from, const std::string& to) override {
        return ::rename(from.c_str(), to.c_str());
    }
    int renameNoReplace(const std::string& from, const std::string& to) override {
        if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) return 0;
        // Only a missing feature leads on to the link below. Other errors, EEXIST among them, go
        // straight back to the caller.
        if (errno != EINVAL && errno != ENOSYS) return -1;
        // A file system without the flag: a hard link refuses an existing name just as well.
        if (::link(from.c_str(), to.c_str()) != 0) return -1;
        // Until this succeeds the file goes by both names.
        return ::unlink(from.c_str());
    }
    int remove(const std::string& path) override { return ::unlink(path.c_str()); }
    int checkWritable(const std::string& path) override {
        // AT_EACCESS asks for the effective user, whose rights count when a file is opened, rather
        // than the real one. An empty path means the current folder.
        return ::faccessat(AT_FDCWD, path.empty() ? "." : path.c_str(), W_OK, AT_EACCESS);
    }
    int lockFolder(int fd, bool wait, bool shared) override {
        int result;
        // Without waiting, a lock held elsewhere fails with EWOULDBLOCK.
        do result = ::flock(fd, (shared ? LOCK_SH : LOCK_EX) | (wait ? 0 : LOCK_NB));
        while (result < 0 && errno == EINTR);
        return result;
    }
    // Puts a shared lock on the single byte at this offset. Such a lock belongs to the open file
    // description, not the process: it goes when the last descriptor for that open is closed, and
    // two opens within one process see each other's. Several holders can mark the same byte.
    int markFolder(int fd, std::int64_t at) override {
        struct flock mark {};
        mark.l_type = F_RDLCK;
        mark.l_whence = SEEK_SET;
        mark.l_start = at;
        mark.l_len = 1;
        return ::fcntl(fd, F_OFD_SETLK, &mark);
    }
    std::int64_t otherMark(int fd, std::int64_t from, std::int64_t length) override {
        struct flock probe {};
        // Nothing is locked here. The question is whether a write lock would fit, since that
        // conflicts with read locks too; locks held through this same open do not count.
        probe.l_type = F_WRLCK;
        probe.l_whence = SEEK_SET;
        probe.l_start = from;
        probe.l_len = length;
        if (::fcntl(fd, F_OFD_GETLK, &probe) != 0) return -1;
        // Gives where a conflicting lock starts: with a mark at 70, a probe from 1 over 100 bytes
        // gives 70. As 0 means none, a mark has to lie above 0 to be told apart.
        return probe.l_type == F_UNLCK ? 0 : probe.l_start;
    }
    int status(const std::string& path, FileStatus& result) override {
        struct stat st {};
        if (::stat(path.c_str(), &st) != 0) return -1;
        result = fromStat(st);
        return 0;
    }
    int statusOf(int fd, FileStatus& result) override {
        struct stat st {};
        if (::fstat(fd, &st) != 0) return -1;
        result = fromStat(st);
        return 0;
    }
    int linkStatus(const std::string& path, FileStatus& result) override {
        struct stat st {};
        if (::lstat(path.c_str(), &st) != 0) return -1;
        result = fromStat(st);
        return 0;
    }
    std::optional<std::string> linkTarget(const std::string& path) override {
        char buffer[PATH_MAX];
        auto n = ::readlink(path.c_str(), buffer, sizeof buffer);
        if (n < 0) return std::nullopt;
        // readlink adds no terminating zero, so the length has to come from its result.
        return std::string(buffer, static_cast<std::size_t>(n));
    }
    std::optional<std::vector<std::string>> list(const std::string& directory) override {
        DIR* dir = ::opendir(directory.empty() ? "." : directory.c_str());
        if (!dir) return std::nullopt;
        std::vector<std::string> names;
        while (auto* entry = ::readdir(dir)) {
            std::string name = entry->d_name;
            if (name != "." && name != "..") names.push_back(std::move(name));
        }
        ::closedir(dir);
        return names;
    }
    int syncDirectory(const std::string& directory) override {
        int fd = ::open(directory.empty() ? "." : directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (fd < 0) return -1;
        int result = ::fsync(fd);
        // close may change errno, and the caller needs the one fsync left.
        int saved = errno;
        ::close(fd);
        errno = saved;
        return result;
    }
    std::string currentDirectory() override {
        char buffer[PATH_MAX];
        // When the folder's path cannot be had, "." still names it for relative use.
        if (!::getcwd(buffer, sizeof buffer)) return ".";
        return buffer;
    }
    std::string homeDirectory() override {
        // A HOME that is set but empty is passed over in favour of the user database; with
        // neither, the result is empty.
        if (const char* home = std::getenv("HOME"); home && *home) return home;
        if (const passwd* user = ::getpwuid(::getuid()); user && user->pw_dir) return user->pw_dir;
        return {};
    }
    std::int64_t processId() override { return ::getpid(); }
    unsigned userId() override { return ::geteuid(); }
    std::string userName(unsigned user) override {
        if (const passwd* entry = ::getpwuid(user); entry && entry->pw_name) return entry->pw_name;
        return {};
    }
    unsigned newFilePermissions() override {
        // The mask can be read only by setting it, so it is put back at once. It belongs to the
        // whole process. A mask of 022 gives 0644.
        mode_t mask = ::umask(0);
        ::umask(mask);
        return 0666 & ~mask;
    }
    bool takesCallsAtOnce() const override { return true; }
};

}  // namespace

FileSystem& systemFileSystem() {
    // Made on the first call and shared by every later one.
    static SystemFileSystem instance;
    return instance;
}

}  // namespace dezidu
