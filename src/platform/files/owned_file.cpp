/*
 * Wraps one descriptor so that a failed step becomes an exception naming the step and the file.
 * Most steps report through fail, which takes the error from errno, so it has to be called before
 * anything else can change errno. FileUnderway works apart from this, by path: it removes the file
 * on destruction unless keep() was called.
 */
#include "platform/files/owned_file.hpp"

#include <algorithm>
#include <cerrno>

#include "platform/base/platform_error.hpp"
#include "platform/files/file_steps.hpp"

namespace dezidu {

OwnedFile::OwnedFile(FileSystem& fs, const std::string& path, OpenFor how, std::string shown, std::string_view step)
    : fs_(fs), fd_(fs.open(path, how)), shown_(std::move(shown)) {
    if (fd_ < 0) {
        int e = errno;
        throwSystemError(e, std::string(step) + " " + shown_);
    }
}

std::optional<OwnedFile> OwnedFile::openIfThere(FileSystem& fs, const std::string& path, OpenFor how, std::string shown) {
    int fd = fs.open(path, how);
    if (fd >= 0) return OwnedFile(fs, fd, std::move(shown));
    int e = errno;
    if (e == ENOENT) return std::nullopt;
    throwSystemError(e, "open " + shown);
}

OwnedFile::OwnedFile(OwnedFile&& other) noexcept : fs_(other.fs_), fd_(other.fd_), shown_(std::move(other.shown_)) {
    other.fd_ = -1;
}

OwnedFile::~OwnedFile() {
    if (fd_ >= 0) fs_.close(fd_);
}

void OwnedFile::fail(std::string_view step) const {
    int e = errno;
    throwSystemError(e, std::string(step) + " " + shown_);
}

std::size_t OwnedFile::read(char* buffer, std::size_t count, std::string_view step) {
    long n = fs_.read(fd_, buffer, count);
    if (n < 0) fail(step);
    return static_cast<std::size_t>(n);
}

void OwnedFile::writeAll(std::string_view bytes, std::string_view step) { writeAllTo(fs_, fd_, bytes, shown_, step); }

void OwnedFile::startWriteBack(std::int64_t offset, std::int64_t length, std::string_view step) {
    if (fs_.startWriteBack(fd_, offset, length) != 0) fail(step);
}

void OwnedFile::appendCopyOf(OwnedFile& from, std::int64_t offset, std::int64_t length) {
    // A copy of 2.5 GiB takes at least three calls.
    constexpr std::size_t kMostAtOnce = std::size_t{1} << 30;
    while (length > 0) {
        long n = fs_.copyRange(from.fd_, offset, fd_, static_cast<std::size_t>(std::min<std::int64_t>(length, kMostAtOnce)));
        // These errors mean that the system cannot copy between these files this way. What was
        // copied before stays counted in offset and length, and the buffered loop below goes on
        // from there.
        if (n < 0 && (errno == EXDEV || errno == ENOSYS || errno == EINVAL || errno == EOPNOTSUPP)) break;
        if (n < 0) fail("write");
        if (n == 0) {
            // A call that gives 0 sets no errno, and fail reads it, so it is set by hand.
            errno = EIO;  // the file is shorter than it was
            from.fail("read");
        }
        offset += n;
        length -= n;
    }
    if (length == 0) return;
    // The buffered reads go by the position of `from`, so it is moved to the first byte not yet
    // copied.
    if (fs_.seek(from.fd_, offset) != offset) from.fail("read");
    std::string buffer(std::size_t{1} << 20, '\0');
    while (length > 0) {
        auto n = from.read(buffer.data(), static_cast<std::size_t>(std::min<std::int64_t>(length, static_cast<std::int64_t>(buffer.size()))));
        if (n == 0) {
            errno = EIO;
            from.fail("read");
        }
        writeAll({buffer.data(), n});
        length -= static_cast<std::int64_t>(n);
    }
}

FileStatus OwnedFile::status(std::string_view step) {
    FileStatus st;
    if (fs_.statusOf(fd_, st) != 0) fail(step);
    return st;
}

// Moves the file's position, which then stands after the bytes read. In a file of 10 bytes, offset
// 6 and count 8 give 4 bytes.
std::string OwnedFile::readAt(std::int64_t offset, std::size_t count, std::string_view step) {
    if (fs_.seek(fd_, offset) != offset) fail(step);
    std::string bytes(count, '\0');
    std::size_t got = 0;
    while (got < count) {
        auto n = read(bytes.data() + got, count - got, step);
        if (n == 0) break;
        got += n;
    }
    bytes.resize(got);
    return bytes;
}

void OwnedFile::sync(std::string_view step) {
    if (fs_.sync(fd_) != 0) fail(step);
}

void OwnedFile::close(std::string_view step) {
    // fd_ is cleared before the close, so that when a failure throws, the destructor does not
    // close the same number again.
    int fd = fd_;
    fd_ = -1;
    if (fs_.close(fd) != 0) fail(step);
}

bool OwnedFile::tryLock(std::string_view step) {
    if (fs_.lockFolder(fd_, false, false) == 0) return true;
    if (errno == EWOULDBLOCK) return false;
    fail(step);
}

// Must follow the failed call directly, while errno still holds its error.
void OwnedFile::check(int result, std::string_view step) const {
    if (result != 0) fail(step);
}

FileUnderway::~FileUnderway() {
    if (!kept_) fs_.remove(path_);
}

}  // namespace dezidu
