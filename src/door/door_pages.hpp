// The bulletins shown to a caller on their line, page by page: after each screenful a one-line
// prompt holding "More" (Enter or Space: the next page; N: the rest without stopping; Q, S or Esc:
// stop), erased when answered. The bytes of each block go out as they are.
#pragma once

#include <chrono>
#include <cstddef>
#include <string_view>
#include <vector>

#include "platform/machine/caller_line.hpp"

namespace dezidu {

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

// Shows the blocks one after the other and gives how many of them, from the first, reached the
// caller whole. It ends early when the caller stops, hangs up, leaves a prompt unanswered for
// the idle time, or the time is up.
std::size_t showBlocks(CallerLine& line, const std::vector<std::string_view>& blocks, const DoorPaging& paging);

// The rows a line of a news file takes on a caller's 80-column screen: one, and one more for
// each 80 columns (a line of exactly 80 moves the cursor to a new row before its line end).
int rowsOfLine(std::string_view line);

}  // namespace dezidu
