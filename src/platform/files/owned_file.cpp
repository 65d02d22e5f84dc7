#include "platform/files/owned_file.hpp"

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

void OwnedFile::sync(std::string_view step) {
    if (fs_.sync(fd_) != 0) fail(step);
}

void OwnedFile::close(std::string_view step) {
    int fd = fd_;
    fd_ = -1;
    if (fs_.close(fd) != 0) fail(step);
}

bool OwnedFile::tryLock(std::string_view step) {
    if (fs_.lockFolder(fd_, false, false) == 0) return true;
    if (errno == EWOULDBLOCK) return false;
    fail(step);
}

void OwnedFile::check(int result, std::string_view step) const {
    if (result != 0) fail(step);
}

FileUnderway::~FileUnderway() {
    if (!kept_) fs_.remove(path_);
}

}  // namespace dezidu
