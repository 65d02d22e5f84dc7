/*
 * Reads bytes in pieces, either from a view of memory or from a file held open through the file
 * system. Plain reads and seeks share one position, while reads at an offset leave it alone. The
 * file reader opens in its constructor, closes in its destructor and turns failed calls into
 * exceptions that carry the path.
 */
#include "platform/files/file_reader.hpp"

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "platform/files/file_system.hpp"
#include "platform/base/platform_error.hpp"

namespace dezidu {

// The position never passes the size, because seek clamps it and a read takes no more than what is
// left; the subtraction therefore cannot wrap.
std::size_t MemoryBytes::read(char* buffer, std::size_t count) {
    std::size_t n = std::min(count, bytes_.size() - at_);
    std::memcpy(buffer, bytes_.data() + at_, n);
    at_ += n;
    return n;
}

// A negative offset counts as 0 and one past the end gives 0 bytes. Of 10 bytes, 5 asked for at
// offset 8 give 2.
std::size_t MemoryBytes::readAt(std::int64_t offset, char* buffer, std::size_t count) {
    auto at = std::min(bytes_.size(), static_cast<std::size_t>(std::max<std::int64_t>(offset, 0)));
    std::size_t n = std::min(count, bytes_.size() - at);
    if (n > 0) std::memcpy(buffer, bytes_.data() + at, n);
    return n;
}

void MemoryBytes::seek(std::int64_t offset) { at_ = std::min(bytes_.size(), static_cast<std::size_t>(offset)); }

FileReader::FileReader(FileSystem& fs, std::string hostPath) : FileReader(fs, std::move(hostPath), OpenFor::reading) {}

FileReader::FileReader(FileSystem& fs, std::string hostPath, OpenFor how) : fs_(fs), path_(std::move(hostPath)) {
    // If this throws, the destructor does not run, so no invalid descriptor is closed.
    fd_ = fs_.open(path_, how);
    if (fd_ < 0) throwSystemError(errno, "open " + path_);
}

FileReader::~FileReader() { fs_.close(fd_); }

// An interrupted read is tried again. A short count is passed on as it is, so a caller wanting
// more must call again until it gets 0.
std::size_t FileReader::read(char* buffer, std::size_t count) {
    for (;;) {
        long n = fs_.read(fd_, buffer, count);
        if (n >= 0) return static_cast<std::size_t>(n);
        if (errno != EINTR) throwSystemError(errno, "read " + path_);
    }
}

BytesAnywhere* FileReader::anywhere() { return fs_.takesCallsAtOnce() ? this : nullptr; }

std::size_t FileReader::readAt(std::int64_t offset, char* buffer, std::size_t count) {
    for (;;) {
        long n = fs_.readAt(fd_, buffer, count, offset);
        if (n >= 0) return static_cast<std::size_t>(n);
        if (errno != EINTR) throwSystemError(errno, "read " + path_);
    }
}

void FileReader::seek(std::int64_t offset) {
    if (fs_.seek(fd_, offset) < 0) throwSystemError(errno, "read " + path_);
}

FileStatus FileReader::status() {
    FileStatus st;
    if (fs_.statusOf(fd_, st) != 0) throwSystemError(errno, "look at " + path_);
    return st;
}

}  // namespace dezidu
