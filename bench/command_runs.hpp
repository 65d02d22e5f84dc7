// What the benchmarks of the news commands share: a command run as a process of its own (its
// time and peak resident memory from wait4), the figures of several rounds, and a pair of news
// files that Dezidu's own bulletins fill.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "pty_session.hpp"

namespace dezidu::bench {

double secondsSince(Clock::time_point start);

struct Sample {
    double seconds = 0;
    double peakMiB = 0;
};

// In a child: runs `argv` in `folder` with its output thrown away.
[[noreturn]] void execIn(const std::filesystem::path& folder, const std::vector<std::string>& argv);
// Waits for the child `pid` started at `started`; a failure throws.
Sample waitFor(pid_t pid, Clock::time_point started, const std::vector<std::string>& argv);
// `argv` run in `folder` with its output thrown away; its time and peak memory.
Sample runProcess(const std::vector<std::string>& argv, const std::filesystem::path& folder);
// The first screen of `argv` under a pty: from its start until `marker`, the text of the 24th
// row, is on the terminal; then q.
Sample firstScreen(const std::vector<std::string>& argv, const std::filesystem::path& folder, const std::string& marker);

struct Figures {
    std::vector<Sample> samples;
    double min() const;
    double median() const;
    double peak() const;  // the most memory of any round
};

// The news files NEWS.TXT and NEWS.ANS: bulletins as Dezidu writes them, until the plain file
// holds `bytes`, over a line of old news.
struct NewsPair {
    std::string marker;                            // the text of the 24th line, the last of the first screen
    std::uintmax_t plainKept = 0, ansiKept = 0;    // what the first 10 bulletins and the old news take
    std::uintmax_t firstAnsiBlock = 0;             // the newest bulletin's bytes in the ANSI file
};
NewsPair writeNewsPair(const std::filesystem::path& folder, std::uintmax_t bytes);

}  // namespace dezidu::bench
