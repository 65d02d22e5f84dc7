/*
 * Puts bytes in a nameless file and reads them back by offset. pwrite and pread leave the
 * descriptor's position alone, so appends and reads can alternate without seeking.
 */
#include "platform/files/scratch_file.hpp"

#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

#include "platform/base/platform_error.hpp"

namespace dezidu {

namespace {

std::string temporaryRoot() {
    const char* root = std::getenv("TMPDIR");
    return root && *root ? root : "/tmp";
}

}  // namespace

int openNamelessFile() {
    auto root = temporaryRoot();
    // Whatever makes this open fail, the named way is tried next, and only the error of that one
    // is reported.
    int fd = ::open(root.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
    if (fd >= 0) return fd;
    std::string path = root + "/dezidu-spool-XXXXXX";
    // mkostemp fills in the X's in place, so path then holds the name to unlink.
    fd = ::mkostemp(path.data(), O_CLOEXEC);
    if (fd < 0) throwSystemError(errno, "make a temporary file in " + root);
    ::unlink(path.c_str());
    return fd;
}

ScratchFile::ScratchFile(std::string purpose) : purpose_(std::move(purpose)), fd_(openNamelessFile()) {}

ScratchFile::~ScratchFile() { ::close(fd_); }

void ScratchFile::append(std::string_view bytes) {
    for (std::size_t written = 0; written < bytes.size();) {
        auto w = ::pwrite(fd_, bytes.data() + written, bytes.size() - written, static_cast<off_t>(size_ + written));
        if (w < 0 && errno == EINTR) continue;
        if (w < 0) throwSystemError(errno, "keep " + purpose_ + " in a temporary file");
        written += static_cast<std::size_t>(w);
    }
    // Moved on only when all bytes are written: after an append that throws, the next one starts
    // at the same offset.
    size_ += bytes.size();
}

std::size_t ScratchFile::readAt(std::size_t offset, char* buffer, std::size_t count) {
    for (;;) {
        auto n = ::pread(fd_, buffer, count, static_cast<off_t>(offset));
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) throwSystemError(errno, "read " + purpose_ + " again from its temporary file");
        return static_cast<std::size_t>(n);
    }
}

}  // namespace dezidu
