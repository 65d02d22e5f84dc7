// The built program started as a board starts a door: in a session of its own whose controlling
// terminal is a pseudo-terminal (its standard input and output), or with a socket at a descriptor
// the drop file names. The test is the caller's terminal program: it sends keys as bytes, reads
// the bytes that come back, and hangs up.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <string>
#include <string_view>
#include <vector>

namespace dezidu::testing {

// The descriptor number a socket caller is handed at.
constexpr int kCallerSocket = 5;

struct DoorExit {
    bool exited = false;   // by itself, with a status
    int status = -1;
    double seconds = 0;    // from the moment the wait began
    std::string err;       // what it wrote on stderr
};

class CallerTerminal {
public:
    enum class Line { terminal, socket };
    // Runs `dezidu ARGUMENTS` in the current folder.
    explicit CallerTerminal(const std::vector<std::string>& arguments, Line line = Line::terminal);
    ~CallerTerminal();  // a door still running is killed

    CallerTerminal(const CallerTerminal&) = delete;
    CallerTerminal& operator=(const CallerTerminal&) = delete;

    // Reads until the bytes received end with `text` (or hold it), at most `limit`; gives what
    // came since the last call. A test fails when the text does not come.
    std::string receiveUntil(std::string_view text, std::chrono::milliseconds limit = std::chrono::seconds(10));
    // Reads until one of `texts` comes (gives its index) or the door closes its end (gives -1);
    // `part` gets what came since the last call, the text included.
    int receiveUntilOneOf(const std::vector<std::string_view>& texts, std::string& part,
                          std::chrono::milliseconds limit = std::chrono::seconds(10));
    // What comes within `wait` (nothing, when the door sends nothing).
    std::string receiveFor(std::chrono::milliseconds wait);
    // Reads until the door closes its end (it exited), at most `limit`.
    std::string receiveRest(std::chrono::milliseconds limit = std::chrono::seconds(10));
    void send(std::string_view keys);
    // The caller's terminal program closes the line.
    void hangUp();
    // Waits for the door to end, at most `limit` (then it is killed and `exited` is false).
    DoorExit waitForExit(std::chrono::milliseconds limit = std::chrono::seconds(10));
    pid_t pid() const { return pid_; }
    // What the door wrote on its standard output, for a socket caller (it should be nothing).
    std::string standardOutput();

private:
    bool readSome(std::chrono::milliseconds wait);

    pid_t pid_ = -1;
    int caller_ = -1;  // the pseudo-terminal's master, or the caller's end of the socket
    int err_ = -1, out_ = -1;
    std::string received_;
    std::size_t taken_ = 0;
    bool closed_ = false;
};

}  // namespace dezidu::testing
