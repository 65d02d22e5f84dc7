#include "platform/machine/caller_line.hpp"

#include <errno.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <stdexcept>

namespace dezidu {

namespace {

// One line is held at a time; its hang-up signals set the flag and wake the wait through the pipe.
volatile std::sig_atomic_t gLineSignalled = 0;
int gWakePipe[2] = {-1, -1};

void onHangUp(int) {
    int saved = errno;
    gLineSignalled = 1;
    if (gWakePipe[1] >= 0) {
        char byte = 1;
        [[maybe_unused]] auto written = ::write(gWakePipe[1], &byte, 1);
    }
    errno = saved;
}

constexpr int kEndingSignals[] = {SIGHUP, SIGTERM};

// A chunk small enough that a descriptor ready for writing takes it without blocking for long.
constexpr std::size_t kChunk = 512;

int millisecondsUntil(LineClock::time_point until) {
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(until - LineClock::now()).count();
    if (left <= 0) return 0;
    return static_cast<int>(std::min<long long>(left + 1, 60 * 1000));
}

}  // namespace

struct CallerLine::Saved {
    bool terminal = false;
    struct termios modes {};
    struct sigaction ending[std::size(kEndingSignals)] {};
    struct sigaction pipe {};
};

CallerLine::CallerLine(int in, int out) : in_(in), out_(out), saved_(std::make_unique<Saved>()) {
    if (gWakePipe[0] >= 0) throw std::logic_error("one caller line at a time");
    if (::pipe2(gWakePipe, O_CLOEXEC | O_NONBLOCK) != 0) gWakePipe[0] = gWakePipe[1] = -1;
    gLineSignalled = 0;
    struct sigaction action {};
    action.sa_handler = onHangUp;
    sigemptyset(&action.sa_mask);
    action.sa_flags = 0;  // no restart: a write blocked on a gone caller returns at the signal
    for (std::size_t i = 0; i < std::size(kEndingSignals); ++i) ::sigaction(kEndingSignals[i], &action, &saved_->ending[i]);
    struct sigaction ignore {};
    ignore.sa_handler = SIG_IGN;
    sigemptyset(&ignore.sa_mask);
    ::sigaction(SIGPIPE, &ignore, &saved_->pipe);

    // Keys as bytes, as the caller typed them; bytes out as they are (no LF to CR LF, no echo).
    if (::isatty(in_) && ::tcgetattr(in_, &saved_->modes) == 0) {
        saved_->terminal = true;
        struct termios raw = saved_->modes;
        raw.c_iflag &= ~static_cast<tcflag_t>(IGNBRK | BRKINT | PARMRK | ISTRIP | INLCR | IGNCR | ICRNL | IXON);
        raw.c_oflag &= ~static_cast<tcflag_t>(OPOST);
        raw.c_lflag &= ~static_cast<tcflag_t>(ECHO | ECHONL | ICANON | ISIG | IEXTEN);
        raw.c_cc[VMIN] = 1;
        raw.c_cc[VTIME] = 0;
        ::tcsetattr(in_, TCSANOW, &raw);
    }
}

CallerLine::~CallerLine() {
    if (saved_->terminal) ::tcsetattr(in_, TCSANOW, &saved_->modes);
    ::sigaction(SIGPIPE, &saved_->pipe, nullptr);
    for (std::size_t i = 0; i < std::size(kEndingSignals); ++i) ::sigaction(kEndingSignals[i], &saved_->ending[i], nullptr);
    for (int& end : gWakePipe) {
        if (end >= 0) ::close(end);
        end = -1;
    }
}

bool CallerLine::hungUp() const { return hungUp_ || gLineSignalled != 0; }

// Waits until `fd` is ready for `events`: false when the line went or the time ran out.
bool CallerLine::waitFor(int fd, short events, LineClock::time_point until, bool& timedOut) {
    timedOut = false;
    for (;;) {
        if (hungUp()) return false;
        struct pollfd waits[2] = {{fd, events, 0}, {gWakePipe[0], POLLIN, 0}};
        int count = ::poll(waits, gWakePipe[0] >= 0 ? 2 : 1, millisecondsUntil(until));
        if (count < 0) {
            if (errno == EINTR) continue;
            hungUp_ = true;
            return false;
        }
        if (hungUp()) return false;
        if (waits[0].revents & events) return true;
        if (waits[0].revents & (POLLHUP | POLLERR | POLLNVAL)) {
            hungUp_ = true;
            return false;
        }
        if (count == 0 && LineClock::now() >= until) {
            timedOut = true;
            return false;
        }
    }
}

std::size_t CallerLine::send(std::string_view bytes, LineClock::time_point until) {
    std::size_t sent = 0;
    while (sent < bytes.size()) {
        bool timedOut = false;
        if (!waitFor(out_, POLLOUT, until, timedOut)) break;
        auto chunk = std::min(kChunk, bytes.size() - sent);
        auto written = ::write(out_, bytes.data() + sent, chunk);
        if (written > 0) {
            sent += static_cast<std::size_t>(written);
        } else if (written < 0 && (errno == EINTR || errno == EAGAIN || errno == EWOULDBLOCK)) {
            continue;
        } else {
            hungUp_ = true;  // EPIPE, EIO, a reset connection: the caller is gone
            break;
        }
    }
    return sent;
}

CallerLine::Read CallerLine::readByte(LineClock::time_point until) {
    for (;;) {
        bool timedOut = false;
        if (!waitFor(in_, POLLIN, until, timedOut)) return {timedOut ? Got::timedOut : Got::hungUp, 0};
        unsigned char byte = 0;
        auto got = ::read(in_, &byte, 1);
        if (got == 1) return {Got::key, byte};
        if (got < 0 && (errno == EINTR || errno == EAGAIN || errno == EWOULDBLOCK)) continue;
        hungUp_ = true;  // end of input or a read error
        return {Got::hungUp, 0};
    }
}

bool isOpenSocket(int fd) {
    struct stat st {};
    return fd >= 0 && ::fstat(fd, &st) == 0 && S_ISSOCK(st.st_mode);
}

}  // namespace dezidu
