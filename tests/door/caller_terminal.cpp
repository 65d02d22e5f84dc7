/*
 * Runs the dezidu program as a child process and plays the caller at the other end of its line, a
 * pseudo-terminal or a socket. What the door sends gathers in received_, and taken_ marks how far
 * it has been handed out, so each receive call goes on where the last one stopped. Only readSome
 * reads the line, and it sets closed_ once the line has ended. The child's standard error runs
 * through a pipe that waitForExit empties after the child has ended. A pid_ of -1 means the child
 * has been reaped.
 */
#include "door/caller_terminal.hpp"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <thread>

namespace dezidu::testing {

namespace {

// Blocks until every write end of the pipe is closed, so it returns only when the child has closed
// its end or exited.
std::string drain(int fd) {
    std::string bytes;
    char buffer[4096];
    for (;;) {
        auto got = ::read(fd, buffer, sizeof buffer);
        if (got <= 0) return bytes;
        bytes.append(buffer, static_cast<std::size_t>(got));
    }
}

}  // namespace

CallerTerminal::CallerTerminal(const std::vector<std::string>& arguments, Line line) {
    int errPipe[2], outPipe[2];
    if (::pipe(errPipe) != 0 || ::pipe(outPipe) != 0) throw std::runtime_error("pipe");
    int theirs = -1;
    if (line == Line::terminal) {
        if (::openpty(&caller_, &theirs, nullptr, nullptr, nullptr) != 0) throw std::runtime_error("openpty");
    } else {
        int pair[2];
        if (::socketpair(AF_UNIX, SOCK_STREAM, 0, pair) != 0) throw std::runtime_error("socketpair");
        caller_ = pair[0];
        theirs = pair[1];
    }
    // The argument list is built before the fork, leaving the child only system calls to make. The
    // pointers are taken after the last insertion, since a growing vector would move the strings
    // they point to.
    std::vector<std::string> argv = {DEZIDU_BINARY_DIR "/dezidu"};
    argv.insert(argv.end(), arguments.begin(), arguments.end());
    std::vector<char*> args;
    for (auto& a : argv) args.push_back(a.data());
    args.push_back(nullptr);
    pid_ = ::fork();
    if (pid_ < 0) throw std::runtime_error("fork");
    if (pid_ == 0) {
        ::setsid();
        ::dup2(errPipe[1], 2);
        // The child has just become leader of a new session, so it can take the pseudo-terminal as
        // its controlling terminal. Closing the caller's side then reaches it as a hang-up.
        if (line == Line::terminal) {
            ::ioctl(theirs, TIOCSCTTY, 0);
            ::dup2(theirs, 0);
            ::dup2(theirs, 1);
        } else {
            // Here the line is the socket alone: standard input is empty and standard output goes
            // to a pipe of its own, so stray output can be told from what the caller gets.
            int none = ::open("/dev/null", O_RDONLY);
            ::dup2(none, 0);
            ::dup2(outPipe[1], 1);
            ::dup2(theirs, kCallerSocket);
        }
        // This also closes the child's copy of the caller's end. If it stayed open, closing that
        // end in the parent would not end the line.
        for (int fd = 3; fd < 256; ++fd)
            if (fd != kCallerSocket || line != Line::socket) ::close(fd);
        ::signal(SIGPIPE, SIG_DFL);
        ::signal(SIGHUP, SIG_DFL);
        ::execv(args[0], args.data());
        ::_exit(127);
    }
    ::close(theirs);
    ::close(errPipe[1]);
    ::close(outPipe[1]);
    // The parent's write ends are closed by now; otherwise drain would never see the end of either
    // pipe.
    err_ = errPipe[0];
    out_ = outPipe[0];
    ::fcntl(caller_, F_SETFL, ::fcntl(caller_, F_GETFL) | O_NONBLOCK);
}

CallerTerminal::~CallerTerminal() {
    // The test for a positive pid_ matters: kill with -1 would signal every process the user may
    // signal.
    if (pid_ > 0) {
        ::kill(pid_, SIGKILL);
        ::waitpid(pid_, nullptr, 0);
    }
    for (int fd : {caller_, err_, out_})
        if (fd >= 0) ::close(fd);
}

// True means the line is still open, not that bytes came: a wait that runs out also gives true.
// False means the end was reached, now or earlier.
bool CallerTerminal::readSome(std::chrono::milliseconds wait) {
    if (closed_) return false;
    struct pollfd ready = {caller_, POLLIN, 0};
    if (::poll(&ready, 1, static_cast<int>(wait.count())) <= 0) return true;
    char buffer[65536];
    auto got = ::read(caller_, buffer, sizeof buffer);
    if (got > 0) {
        received_.append(buffer, static_cast<std::size_t>(got));
        return true;
    }
    if (got < 0 && errno == EAGAIN) return true;
    closed_ = true;  // EOF, or EIO once the door's side of the terminal is closed
    return false;
}

std::string CallerTerminal::receiveUntil(std::string_view text, std::chrono::milliseconds limit) {
    auto until = std::chrono::steady_clock::now() + limit;
    // The search starts at taken_ each time, so a text that arrives in pieces is still found. With
    // "abc> def" received and "> " awaited, it returns "abc> " and leaves "def" for the next call.
    while (received_.find(text, taken_) == std::string::npos) {
        if (std::chrono::steady_clock::now() >= until || !readSome(std::chrono::milliseconds(20))) {
            ADD_FAILURE() << "the door did not send \"" << text << "\"; it sent: " << received_.substr(taken_);
            break;
        }
    }
    auto end = received_.find(text, taken_);
    // If the text never came, everything received so far is handed out and counted as taken.
    end = end == std::string::npos ? received_.size() : end + text.size();
    auto part = received_.substr(taken_, end - taken_);
    taken_ = end;
    return part;
}

// Returns the index of the text that occurs first in the stream, not first in the list. It gives
// -1 when the door ends the line, which is no failure, and also when time runs out, which is.
int CallerTerminal::receiveUntilOneOf(const std::vector<std::string_view>& texts, std::string& part,
                                      std::chrono::milliseconds limit) {
    auto until = std::chrono::steady_clock::now() + limit;
    for (;;) {
        std::size_t first = std::string::npos;
        int which = -1;
        for (std::size_t i = 0; i < texts.size(); ++i) {
            auto at = received_.find(texts[i], taken_);
            // A text not found gives npos, the largest value, and so is never chosen. Of two texts
            // at the same place the one listed earlier wins.
            if (at < first) first = at, which = static_cast<int>(i);
        }
        if (which >= 0) {
            auto end = first + texts[static_cast<std::size_t>(which)].size();
            part = received_.substr(taken_, end - taken_);
            taken_ = end;
            return which;
        }
        if (std::chrono::steady_clock::now() >= until) {
            ADD_FAILURE() << "the door neither sent what was awaited nor ended";
            part = received_.substr(taken_);
            taken_ = received_.size();
            return -1;
        }
        if (!readSome(std::chrono::milliseconds(20))) {
            part = received_.substr(taken_);
            taken_ = received_.size();
            return -1;
        }
    }
}

// Collects for the whole time given, whatever arrives, and stops early only if the line ends.
std::string CallerTerminal::receiveFor(std::chrono::milliseconds wait) {
    auto until = std::chrono::steady_clock::now() + wait;
    while (std::chrono::steady_clock::now() < until && readSome(std::chrono::milliseconds(20))) {
    }
    auto part = received_.substr(taken_);
    taken_ = received_.size();
    return part;
}

std::string CallerTerminal::receiveRest(std::chrono::milliseconds limit) {
    auto until = std::chrono::steady_clock::now() + limit;
    while (std::chrono::steady_clock::now() < until && readSome(std::chrono::milliseconds(20))) {
    }
    // Unlike receiveFor, this expects the door to close the line within the limit; the bytes are
    // returned either way.
    EXPECT_TRUE(closed_) << "the door's end stayed open";
    auto part = received_.substr(taken_);
    taken_ = received_.size();
    return part;
}

void CallerTerminal::send(std::string_view keys) {
    while (!keys.empty()) {
        auto sent = ::write(caller_, keys.data(), keys.size());
        // The caller's end does not block, so a full line is retried after a short pause, and a
        // partial write goes on with the keys left over.
        if (sent < 0 && errno == EAGAIN) {
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
            continue;
        }
        ASSERT_GT(sent, 0) << "the line is gone";
        keys.remove_prefix(static_cast<std::size_t>(sent));
    }
}

void CallerTerminal::hangUp() {
    ::close(caller_);
    // Keeps the destructor from closing this number again, when it may belong to another file.
    // Bytes already received can still be fetched, as closed_ only stops further reading.
    caller_ = -1;
    closed_ = true;
}

// The time is counted from this call, not from the start of the door. A child ended by a signal
// gets status -1; one still running at the limit is killed and reaped.
DoorExit CallerTerminal::waitForExit(std::chrono::milliseconds limit) {
    DoorExit end;
    auto start = std::chrono::steady_clock::now();
    for (;;) {
        int status = 0;
        if (::waitpid(pid_, &status, WNOHANG) == pid_) {
            end.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
            end.exited = WIFEXITED(status);
            end.status = end.exited ? WEXITSTATUS(status) : -1;
            pid_ = -1;
            break;
        }
        if (std::chrono::steady_clock::now() - start > limit) {
            ::kill(pid_, SIGKILL);
            ::waitpid(pid_, nullptr, 0);
            pid_ = -1;
            end.seconds = std::chrono::duration<double>(limit).count();
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    end.err = drain(err_);
    return end;
}

// On a terminal line the pipe stays empty, because standard output is the terminal itself. On a
// socket line this waits until the child has closed its output.
std::string CallerTerminal::standardOutput() { return drain(out_); }

}  // namespace dezidu::testing
