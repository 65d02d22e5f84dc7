/*
 * Keeps one folder descriptor from construction to destruction and makes the lock and mark calls
 * on it. A failed call becomes an exception with the caller's words and the system's error.
 */
#include "platform/files/open_folder.hpp"

#include <cerrno>
#include <utility>

#include "platform/base/platform_error.hpp"
#include "platform/files/file_system.hpp"

namespace dezidu {

namespace {

[[noreturn]] void failed(const std::string& what) {
    int e = errno;
    throwSystemError(e, what);
}

}  // namespace

OpenFolder::OpenFolder(FileSystem& fs, const std::string& path, const std::string& what)
    : fs_(&fs), fd_(fs.open(path, OpenFor::folder)) {
    if (fd_ < 0) failed(what);
}

OpenFolder::~OpenFolder() {
    if (fd_ >= 0) fs_->close(fd_);
}

// The source is left with -1, so that its destructor does not close the descriptor handed over.
OpenFolder::OpenFolder(OpenFolder&& other) noexcept : fs_(other.fs_), fd_(std::exchange(other.fd_, -1)) {}

OpenFolder& OpenFolder::operator=(OpenFolder&& other) noexcept {
    if (this != &other) {
        if (fd_ >= 0) fs_->close(fd_);
        fs_ = other.fs_;
        fd_ = std::exchange(other.fd_, -1);
    }
    return *this;
}

bool OpenFolder::lock(bool wait, const std::string& what) {
    if (fs_->lockFolder(fd_, wait, false) == 0) return true;
    // Only a call that does not wait may answer false; with `wait`, EWOULDBLOCK is thrown like the
    // other errors.
    if (!wait && errno == EWOULDBLOCK) return false;
    failed(what);
}

bool OpenFolder::lockShared(bool wait, const std::string& what) {
    if (fs_->lockFolder(fd_, wait, true) == 0) return true;
    if (!wait && errno == EWOULDBLOCK) return false;
    failed(what);
}

std::int64_t OpenFolder::otherMark(std::int64_t from, std::int64_t length, const std::string& what) {
    std::int64_t other = fs_->otherMark(fd_, from, length);
    // 0 is an answer (no mark), so only a negative result is a failure.
    if (other < 0) failed(what);
    return other;
}

void OpenFolder::mark(std::int64_t at, const std::string& what) {
    if (fs_->markFolder(fd_, at) != 0) failed(what);
}

}  // namespace dezidu
