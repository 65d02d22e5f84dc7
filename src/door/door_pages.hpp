// The bulletins shown to a caller on their line, page by page: after each screenful a one-line
// prompt holding "More" (Enter or Space: the next page; N: the rest without stopping; Q, S or Esc:
// stop), erased when answered. The bytes of each block go out as they are.
#pragma once

#include <chrono>
#include <cstddef>
#include <memory>
#include <string_view>

#include "platform/machine/caller_line.hpp"

namespace dezidu {

class ByteSource;

struct DoorPaging {
    int screenRows = 24;                         // the last row holds the prompt
    bool ansi = false;                           // colours are reset after the bulletins
    std::chrono::milliseconds idle{180000};      // without a key at a prompt, the door ends
    LineClock::time_point deadline = LineClock::time_point::max();  // the caller's time is up
    bool closingPrompt = true;                   // after the last page, wait for one key
};

constexpr std::string_view kMorePrompt = "-- More -- Enter or Space: next page, N: nonstop, Q: stop";
constexpr std::string_view kClosingPrompt = "-- End of the news -- press any key";
constexpr std::string_view kNothingNew = "No new bulletins since your last call.\r\n";
constexpr std::string_view kColourReset = "\x1b[0m";

// One showing of bulletins' blocks on the caller's line, a block at a time, each read from its
// source as it goes out: only a piece of it and one page are held, whatever its size.
class DoorShowing {
public:
    DoorShowing(CallerLine& line, const DoorPaging& paging);
    ~DoorShowing();
    DoorShowing(const DoorShowing&) = delete;
    DoorShowing& operator=(const DoorShowing&) = delete;

    // Shows the next block, the whole of `block` from its start; false once the showing has
    // ended early: the caller stopped, hung up, left a prompt unanswered for the idle time, or
    // the time is up. Nothing more is shown then.
    bool show(ByteSource& block);
    // After the last block: the rest of the page, the colours reset and the closing prompt.
    void finish();
    // How many of the blocks, from the first, have reached the caller whole so far.
    std::size_t whole() const;

private:
    class Showing;
    std::unique_ptr<Showing> showing_;
};

// The rows a line of a news file takes on a caller's 80-column screen: one, and one more for
// each 80 columns (a line of exactly 80 moves the cursor to a new row before its line end).
int rowsOfLine(std::string_view line);

}  // namespace dezidu
