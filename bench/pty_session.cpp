// Programs under a pseudo-terminal for the terminal benchmarks.
#include "pty_session.hpp"

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <stdexcept>

namespace dezidu::bench {

namespace fs = std::filesystem;

namespace {

// Reads errno, so it has to be called straight after the call that failed.
std::runtime_error systemError(const std::string& what) {
    return std::runtime_error(what + ": " + std::strerror(errno));
}

// A deadline that has passed gives 0, since poll would take a negative wait as one without end.
int millisecondsLeft(Clock::time_point deadline) {
    auto left = std::chrono::duration_cast<Milliseconds>(deadline - Clock::now()).count();
    return left < 0 ? 0 : static_cast<int>(left);
}

}  // namespace

TemporaryFolder::TemporaryFolder() {
    std::string pattern = (fs::temp_directory_path() / "dezidu-bench-XXXXXX").string();
    // mkdtemp replaces the X's in place, so `pattern` holds the real path afterwards.
    if (!::mkdtemp(pattern.data())) throw systemError("mkdtemp");
    path_ = pattern;
}

TemporaryFolder::~TemporaryFolder() {
    // With an error code remove_all reports a failed removal instead of throwing, which in a
    // destructor would end the program.
    std::error_code ignored;
    fs::remove_all(path_, ignored);
}

fs::path deziduBinary() {
    // A variable that is set but empty counts as unset.
    if (const char* given = std::getenv("DEZIDU_BINARY"); given && *given) return given;
    return fs::path(DEZIDU_BUILD_DIR) / "dezidu";
}

void prepareBoardFolder(const fs::path& folder) {
    fs::path images = fs::path(DEZIDU_BUILD_DIR) / "data";
    for (const char* name : {"data1.dat", "data2.dat"})
        fs::copy_file(images / name, folder / name, fs::copy_options::overwrite_existing);
    std::ofstream settings(folder / "dezidu.cfg", std::ios::binary | std::ios::trunc);
    settings << "=\r\n-\r\n12\r\n14\r\n11\r\nNEWS.TXT\r\nNEWS.ANS\r\n";
    if (!settings) throw std::runtime_error("cannot write " + (folder / "dezidu.cfg").string());
}

fs::path findOnPath(std::string_view name) {
    const char* path = std::getenv("PATH");
    std::stringstream folders(path ? path : "/usr/local/bin:/usr/bin:/bin");
    for (std::string folder; std::getline(folders, folder, ':');) {
        // An empty entry is skipped, not taken as the current folder as a shell would.
        if (folder.empty()) continue;
        fs::path candidate = fs::path(folder) / name;
        if (::access(candidate.c_str(), X_OK) == 0) return candidate;
    }
    return {};
}

// The parent keeps the master side and returns without knowing whether the program started: a
// failed chdir or execv only shows as an early end. execv does not search PATH, so argv[0] must be
// a path, and a relative one is resolved from `folder`.
PtySession::PtySession(const std::vector<std::string>& argv, const fs::path& folder, int rows, int cols,
                       std::string term, std::string locale) {
    if (argv.empty()) throw std::invalid_argument("no program to run");
    winsize size{};
    size.ws_row = static_cast<unsigned short>(rows);
    size.ws_col = static_cast<unsigned short>(cols);
    // Everything the child needs is made before the fork: after it, only async-signal-safe calls.
    std::vector<char*> args;
    for (const auto& arg : argv) args.push_back(const_cast<char*>(arg.c_str()));
    args.push_back(nullptr);
    std::string home = folder.string();

    // Taken before the fork, so that times measured from it include process creation and loading.
    started_ = Clock::now();
    pid_ = ::forkpty(&master_, nullptr, nullptr, &size);
    if (pid_ < 0) throw systemError("forkpty");
    if (pid_ == 0) {
        if (::chdir(home.c_str()) != 0) ::_exit(126);
        ::setenv("TERM", term.c_str(), 1);
        ::setenv("LANG", locale.c_str(), 1);
        ::setenv("HOME", home.c_str(), 1);
        // LC_ALL and LC_CTYPE would override LANG, and curses would take LINES and COLUMNS over
        // the window size given to forkpty.
        for (const char* name : {"LC_ALL", "LC_CTYPE", "LINES", "COLUMNS", "TMUX", "ESCDELAY"}) ::unsetenv(name);
        ::execv(args[0], args.data());
        ::_exit(127);
    }
    ::fcntl(master_, F_SETFL, ::fcntl(master_, F_GETFL) | O_NONBLOCK);
}

PtySession::~PtySession() {
    // ended() comes first because a reaped pid may already belong to another process, which the
    // kill would then hit.
    if (!ended()) {
        ::kill(pid_, SIGKILL);
        int status = 0;
        ::waitpid(pid_, &status, 0);
    }
    if (master_ >= 0) ::close(master_);
}

// Adds to `count` without resetting it. True means only that the terminal is still open: a timeout
// or an interrupted poll also gives true, with `count` unchanged.
bool PtySession::readSome(Milliseconds wait, std::size_t& count) {
    if (closed_) return false;
    pollfd ready{master_, POLLIN, 0};
    int found = ::poll(&ready, 1, static_cast<int>(wait.count()));
    if (found < 0) {
        if (errno == EINTR) return true;
        throw systemError("poll");
    }
    if (found == 0) return true;
    char buffer[65536];
    // Reads until the non-blocking master has nothing left, so one call may take in more than one
    // buffer.
    for (;;) {
        ssize_t got = ::read(master_, buffer, sizeof buffer);
        if (got > 0) {
            lastOutput_ = Clock::now();
            if (firstOutput_ == Clock::time_point{}) firstOutput_ = lastOutput_;
            output_.append(buffer, static_cast<std::size_t>(got));
            count += static_cast<std::size_t>(got);
            continue;
        }
        if (got < 0 && (errno == EAGAIN || errno == EINTR)) return true;
        // EIO: every slave side is closed, the program has gone.
        closed_ = true;
        return false;
    }
}

void PtySession::send(std::string_view bytes) {
    std::size_t ignored = 0;
    while (!bytes.empty()) {
        if (closed_) throw std::runtime_error("the program ended while keys were sent to it");
        pollfd ready{master_, POLLIN | POLLOUT, 0};
        if (::poll(&ready, 1, 1000) < 0 && errno != EINTR) throw systemError("poll");
        // Output is read between writes; otherwise a program blocked on a full terminal would stop
        // reading its keys, and both sides would wait for each other.
        if (ready.revents & (POLLIN | POLLHUP | POLLERR)) readSome(0ms, ignored);
        if (!(ready.revents & POLLOUT)) continue;
        ssize_t put = ::write(master_, bytes.data(), bytes.size());
        if (put > 0) {
            bytes.remove_prefix(static_cast<std::size_t>(put));
        } else if (put < 0 && errno != EAGAIN && errno != EINTR) {
            throw systemError("write to the terminal");
        }
    }
}

std::size_t PtySession::readUntilQuiet(Milliseconds quiet, Milliseconds limit) {
    auto deadline = Clock::now() + limit;
    std::size_t count = 0;
    for (;;) {
        std::size_t before = count;
        // Each arrival starts the quiet spell anew: with 200 ms of quiet and output at 0 and 150
        // ms, the return comes at about 350 ms.
        auto wait = std::min<Milliseconds>(quiet, Milliseconds{millisecondsLeft(deadline)});
        // Done after a whole quiet spell without a byte (readSome waited it out), or at the limit.
        if (!readSome(wait, count) || count == before || Clock::now() >= deadline) return count;
    }
}

std::size_t PtySession::readFor(Milliseconds duration) {
    auto deadline = Clock::now() + duration;
    std::size_t count = 0;
    while (Clock::now() < deadline)
        if (!readSome(Milliseconds{millisecondsLeft(deadline)}, count)) break;
    return count;
}

// Searches all the output kept, so a text split over two reads is found, and one already there
// returns at once. Callers clear the output first when they need a new occurrence. The match is on
// raw bytes, so an escape sequence inside the text prevents it.
bool PtySession::waitFor(std::string_view text, Milliseconds limit) {
    auto deadline = Clock::now() + limit;
    std::size_t count = 0;
    while (output_.find(text) == std::string::npos) {
        if (Clock::now() >= deadline) return false;
        if (!readSome(std::min<Milliseconds>(50ms, Milliseconds{millisecondsLeft(deadline)}), count))
            return output_.find(text) != std::string::npos;
    }
    return true;
}

std::size_t PtySession::bytesForKey(std::string_view key, Milliseconds quiet) {
    // Output still on its way from earlier is taken in first, so that it is not counted for this
    // key.
    readUntilQuiet(quiet);
    std::size_t before = output_.size();
    send(key);
    readUntilQuiet(quiet);
    return output_.size() - before;
}

bool PtySession::ended() {
    if (reaped_) return true;
    int status = 0;
    rusage usage{};
    // WNOHANG gives 0 while the program runs. The usage comes with the reaping, which happens
    // once, so the peak is stored here for later.
    if (::wait4(pid_, &status, WNOHANG, &usage) == pid_) {
        reaped_ = true;
        peakKiB_ = usage.ru_maxrss;
    }
    return reaped_;
}

bool PtySession::waitForEnd(Milliseconds limit) {
    auto deadline = Clock::now() + limit;
    std::size_t ignored = 0;
    while (!ended()) {
        if (Clock::now() >= deadline) return false;
        // Keep the terminal drained, or a program writing its last screen could block.
        if (!readSome(20ms, ignored)) ::usleep(20'000);
    }
    return true;
}

void PtySession::terminate() {
    if (ended()) return;
    ::kill(pid_, SIGTERM);
    if (waitForEnd(1s)) return;
    ::kill(pid_, SIGKILL);
    waitForEnd(5s);
}

// Needs a process that is not yet reaped, as its /proc entry goes with the reaping.
CpuUse PtySession::cpu() const {
    CpuUse use;
    std::ifstream stat("/proc/" + std::to_string(pid_) + "/stat");
    std::string line;
    if (!std::getline(stat, line)) throw std::runtime_error("cannot read /proc/" + std::to_string(pid_) + "/stat");
    // The fields after the command name, which is in parentheses and may hold blanks: field 3 on.
    std::istringstream fields(line.substr(line.rfind(')') + 2));
    std::string field;
    unsigned long long utime = 0, stime = 0;
    // Fields 14 and 15 are user and system time in clock ticks: 25 ticks in all at 100 a second
    // make 0.25 s.
    for (int number = 3; number <= 15 && fields >> field; ++number) {
        if (number == 14) utime = std::stoull(field);
        if (number == 15) stime = std::stoull(field);
    }
    use.seconds = static_cast<double>(utime + stime) / static_cast<double>(::sysconf(_SC_CLK_TCK));

    std::ifstream schedstat("/proc/" + std::to_string(pid_) + "/schedstat");
    unsigned long long onCpu = 0;
    if (schedstat >> onCpu) use.preciseSeconds = static_cast<double>(onCpu) / 1e9;

    std::ifstream status("/proc/" + std::to_string(pid_) + "/status");
    while (std::getline(status, line))
        if (line.rfind("voluntary_ctxt_switches:", 0) == 0) use.voluntarySwitches = std::stol(line.substr(24));
    return use;
}

namespace {
// Waits for quiet after the text too, so that the rest of the screen is drawn before the caller
// sends the next key.
void expect(PtySession& session, std::string_view text, const char* where) {
    if (!session.waitFor(text, 10s)) throw std::runtime_error(std::string("no ") + where + " within 10 s");
    session.readUntilQuiet();
}
}  // namespace

void reachMainMenu(PtySession& dezidu) {
    expect(dezidu, "Press any key", "start-up screen");
    dezidu.clearOutput();
    dezidu.send(" ");
    expect(dezidu, "Edit Configuration", "main menu");
}

void reachBulletinEditor(PtySession& dezidu, std::string_view subject) {
    reachMainMenu(dezidu);
    dezidu.send(xterm::down);
    dezidu.readUntilQuiet();
    // Drops the menu's output, so that the wait for "Subject" can only be met by what Enter brings
    // up.
    dezidu.clearOutput();
    dezidu.send(xterm::enter);
    expect(dezidu, "Subject", "subject prompt");
    dezidu.clearOutput();
    dezidu.send(std::string(subject) + "\r");
    expect(dezidu, "Commands", "bulletin editor");
}

void printFigure(const std::string& name, double value, const char* unit, int decimals) {
    std::printf("%s %.*f %s\n", name.c_str(), decimals, value, unit);
    // Flushed at once, so that a figure is not held back in the buffer when the output goes to a
    // pipe.
    std::fflush(stdout);
}

}  // namespace dezidu::bench
