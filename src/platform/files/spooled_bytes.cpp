/*
 * Makes a stream that gives its bytes once readable again from any offset. Pieces taken from more_
 * are added to a nameless file, and reads are served from that file at at_. A read takes more only
 * when at_ has reached spooled_, so going back costs the stream nothing.
 */
#include "platform/files/spooled_bytes.hpp"

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <vector>

#include "platform/base/platform_error.hpp"
#include "platform/files/scratch_file.hpp"

namespace dezidu {

namespace {

constexpr std::size_t kPiece = 64 * 1024;

// Whether a read of `fd` gives at once: bytes have come, or the stream has ended or failed.
bool readyToRead(int fd, const std::string& name) {
    pollfd stream{fd, POLLIN, 0};
    for (;;) {
        // The timeout of 0 makes this a look, not a wait. A stream that was hung up counts as
        // ready too, so that its end gets read.
        int ready = ::poll(&stream, 1, 0);
        if (ready >= 0) return ready > 0;
        if (errno != EINTR) throwSystemError(errno, "read " + name);
    }
}

}  // namespace

SpooledBytes::SpooledBytes(More more, std::string name) : more_(std::move(more)), name_(std::move(name)), spool_(openNamelessFile()) {}

SpooledBytes::~SpooledBytes() { ::close(spool_); }

void SpooledBytes::spoolMore() {
    std::vector<char> piece(kPiece);
    std::size_t n = more_(piece.data(), piece.size());
    if (n == 0) {
        ended_ = true;
        return;
    }
    for (std::size_t written = 0; written < n;) {
        auto w = ::pwrite(spool_, piece.data() + written, n - written, static_cast<off_t>(spooled_ + written));
        if (w < 0 && errno == EINTR) continue;
        if (w < 0) throwSystemError(errno, "keep " + name_ + " in a temporary file");
        written += static_cast<std::size_t>(w);
    }
    spooled_ += n;
}

std::size_t SpooledBytes::read(char* buffer, std::size_t count) {
    if (onlyWhatHasCome_) {
        // At most one piece is taken per read, so 0 can mean that nothing has come yet as well as
        // the end.
        if (at_ >= spooled_ && !ended_ && readyToRead(stream_, name_)) spoolMore();
    } else {
        while (at_ >= spooled_ && !ended_) spoolMore();
    }
    if (at_ >= spooled_ || count == 0) return 0;
    for (;;) {
        auto n = ::pread(spool_, buffer, std::min(count, spooled_ - at_), static_cast<off_t>(at_));
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) throwSystemError(errno, "read " + name_ + " again from its temporary file");
        at_ += static_cast<std::size_t>(n);
        return static_cast<std::size_t>(n);
    }
}

// A negative offset becomes 0. One past spooled_ is allowed: after seek(200000) on a fresh spool,
// a waiting read first takes four full pieces of 65536 bytes.
void SpooledBytes::seek(std::int64_t offset) { at_ = static_cast<std::size_t>(std::max<std::int64_t>(offset, 0)); }

void SpooledBytes::takeOnlyWhatHasCome(int stream) {
    onlyWhatHasCome_ = true;
    stream_ = stream;
}

void SpooledBytes::spoolToTheEnd() {
    while (!ended_) spoolMore();
}

std::unique_ptr<SpooledBytes> spoolStandardInput() {
    // A duplicate numbered 3 or higher, so that closing it leaves standard input itself open.
    int own = ::fcntl(STDIN_FILENO, F_DUPFD_CLOEXEC, 3);
    if (own < 0) throwSystemError(errno, "read standard input");
    // The callback shares ownership of the descriptor, so the number in `own` stays valid for
    // polling while the spool holds the callback.
    auto fd = std::shared_ptr<int>(new int(own), [](int* fd) {
        ::close(*fd);
        delete fd;
    });
    auto spool = std::make_unique<SpooledBytes>(
        [fd](char* buffer, std::size_t count) -> std::size_t {
            for (;;) {
                auto n = ::read(*fd, buffer, count);
                if (n >= 0) return static_cast<std::size_t>(n);
                if (errno != EINTR) throwSystemError(errno, "read standard input");
            }
        },
        "standard input");
    // A terminal is read to its end before this returns; other input is taken as it comes, read by
    // read.
    if (::isatty(own)) spool->spoolToTheEnd();
    else spool->takeOnlyWhatHasCome(own);
    return spool;
}

}  // namespace dezidu
