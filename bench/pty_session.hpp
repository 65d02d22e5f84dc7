// What the terminal benchmarks share: a program run under a pseudo-terminal of its own, whose
// output is read (and counted) as it comes, a board folder to run Dezidu in, and the keys an
// xterm sends.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <cstddef>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace dezidu::bench {

using namespace std::chrono_literals;
using Milliseconds = std::chrono::milliseconds;
using Clock = std::chrono::steady_clock;

// The keys of an xterm in keypad-transmit mode, which curses programs switch on.
namespace xterm {
inline constexpr std::string_view up = "\x1bOA", down = "\x1bOB", right = "\x1bOC", left = "\x1bOD";
inline constexpr std::string_view home = "\x1bOH", end = "\x1bOF", pageUp = "\x1b[5~", pageDown = "\x1b[6~";
inline constexpr std::string_view f2 = "\x1bOQ", enter = "\r", esc = "\x1b";
}  // namespace xterm

// A temporary folder, removed with everything in it when the object goes.
class TemporaryFolder {
public:
    TemporaryFolder();
    ~TemporaryFolder();
    TemporaryFolder(const TemporaryFolder&) = delete;
    TemporaryFolder& operator=(const TemporaryFolder&) = delete;
    const std::filesystem::path& path() const { return path_; }

private:
    std::filesystem::path path_;
};

// The program to measure: $DEZIDU_BINARY, or the dezidu of this build.
std::filesystem::path deziduBinary();
// Puts the two screen images of this build and a filled-in dezidu.cfg (news files NEWS.TXT and
// NEWS.ANS in the folder) into `folder`.
void prepareBoardFolder(const std::filesystem::path& folder);
// The path of a program found on $PATH, or empty.
std::filesystem::path findOnPath(std::string_view name);

// CPU time a process has used so far, and how often it went to sleep.
struct CpuUse {
    double seconds = 0;              // user + system, in clock ticks of the kernel
    double preciseSeconds = -1;      // time on a CPU to the nanosecond, -1 where unknown
    long voluntarySwitches = -1;     // sleeps the process chose (a wait that woke up and slept again)
};

// A program run in `folder` under its own pseudo-terminal of `rows` x `cols`, with TERM=`term` and
// LANG=`locale` (LC_ALL and LC_CTYPE unset, HOME the folder).
class PtySession {
public:
    PtySession(const std::vector<std::string>& argv, const std::filesystem::path& folder, int rows = 25,
               int cols = 80, std::string term = "xterm-256color", std::string locale = "C.UTF-8");
    ~PtySession();  // the program is killed if it still runs
    PtySession(const PtySession&) = delete;
    PtySession& operator=(const PtySession&) = delete;

    pid_t pid() const { return pid_; }
    Clock::time_point started() const { return started_; }

    // Writes every byte of `bytes` to the terminal, reading the program's output meanwhile.
    void send(std::string_view bytes);
    // Reads output until none came for `quiet`, or `limit` has passed; the number of bytes read.
    std::size_t readUntilQuiet(Milliseconds quiet = 200ms, Milliseconds limit = 10s);
    // Reads output for `duration`, whatever comes; the number of bytes read.
    std::size_t readFor(Milliseconds duration);
    // Reads until the output since the last `clearOutput` holds `text`; false after `limit`.
    bool waitFor(std::string_view text, Milliseconds limit = 10s);
    // Sends `key`, then counts the bytes the program writes until it goes quiet.
    std::size_t bytesForKey(std::string_view key, Milliseconds quiet = 200ms);

    const std::string& output() const { return output_; }
    void clearOutput() { output_.clear(); }
    // When the first and the latest byte of output came (the epoch while none has).
    Clock::time_point firstOutputAt() const { return firstOutput_; }
    Clock::time_point lastOutputAt() const { return lastOutput_; }

    bool ended();                           // the program has ended (it is reaped here)
    bool waitForEnd(Milliseconds limit);    // true once it has ended within `limit`
    void terminate();                       // SIGTERM, then SIGKILL if it does not go within a second
    CpuUse cpu() const;                     // of the running program
    long peakMemoryKiB() const { return peakKiB_; }  // its peak resident memory, once it has ended

private:
    // Reads what is there, waiting at most `wait`; false once the terminal has no more to give.
    bool readSome(Milliseconds wait, std::size_t& count);

    int master_ = -1;
    pid_t pid_ = -1;
    bool reaped_ = false;
    bool closed_ = false;
    long peakKiB_ = -1;
    Clock::time_point started_;
    Clock::time_point firstOutput_{};
    Clock::time_point lastOutput_{};
    std::string output_;
};

// Dezidu's road from start to the bulletin editor; each throws when the screen it waits for
// does not come. The start-up screen, then any key to the main menu:
void reachMainMenu(PtySession& dezidu);
// Down to "Add New News Bulletin", Enter, the subject, Enter: the empty bulletin editor.
void reachBulletinEditor(PtySession& dezidu, std::string_view subject);

// Formats one figure as the benchmarks print them: "name value unit".
void printFigure(const std::string& name, double value, const char* unit, int decimals = 3);

}  // namespace dezidu::bench
