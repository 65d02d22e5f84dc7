// The line to a caller of the board, as a door has it: the descriptors the board handed over (its
// standard input and output, or one socket), bytes in and bytes out, nothing translated. A
// terminal on the line is put in raw mode for as long as the line is held and given back after.
// A hang-up in any form (end of input, a read or write error, SIGHUP, EPIPE, SIGTERM from the
// board) ends every wait at once and stays so: the line is then gone for good.
#pragma once

#include <chrono>
#include <cstddef>
#include <memory>
#include <string_view>

namespace dezidu {

using LineClock = std::chrono::steady_clock;

class CallerLine {
public:
    // Reads from `in` and writes to `out` (the same descriptor for a socket); neither is closed.
    // While the line is held, SIGPIPE is ignored and SIGHUP and SIGTERM only end the line.
    CallerLine(int in, int out);
    ~CallerLine();  // the terminal's modes and the signals' handlers as they were

    CallerLine(const CallerLine&) = delete;
    CallerLine& operator=(const CallerLine&) = delete;

    // Sends `bytes` as they are, waiting no later than `until` for the caller to take them.
    // Gives how many bytes were sent: fewer than all when the line went or the time ran out.
    std::size_t send(std::string_view bytes, LineClock::time_point until);

    enum class Got { key, timedOut, hungUp };
    struct Read {
        Got got = Got::hungUp;
        unsigned char byte = 0;
    };
    // The caller's next byte, waiting no later than `until`.
    Read readByte(LineClock::time_point until);

    bool hungUp() const;

private:
    bool waitFor(int fd, short events, LineClock::time_point until, bool& timedOut);

    int in_, out_;
    bool hungUp_ = false;
    struct Saved;  // the terminal's modes and the signals' handlers before
    std::unique_ptr<Saved> saved_;
};

// True when `fd` is an open socket (the descriptor a DOOR32.SYS of comm type 2 names).
bool isOpenSocket(int fd);

}  // namespace dezidu
