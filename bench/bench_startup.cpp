// Start-up time: from launching the program in an 80x25 pseudo-terminal to its start-up screen
// being drawn, the median of several runs. Three moments of each run: the first byte of output,
// the output holding the screen's prompt "Press any key", and the last byte of that first
// screen (the output then stays quiet for 200 ms, which is not counted).
//
//   bench_startup [runs, default 9]
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <stdexcept>
#include <vector>

#include "pty_session.hpp"

namespace {

using namespace dezidu::bench;

double millisecondsBetween(Clock::time_point from, Clock::time_point to) {
    return std::chrono::duration<double, std::milli>(to - from).count();
}

double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

}  // namespace

int main(int argc, char** argv) {
    int runs = argc > 1 ? std::atoi(argv[1]) : 9;
    if (runs <= 0) {
        std::fprintf(stderr, "bench_startup: the number of runs must be positive\n");
        return 2;
    }
    try {
        TemporaryFolder folder;
        prepareBoardFolder(folder.path());
        std::vector<double> firstOutput, prompt, drawn;
        for (int run = 0; run < runs; ++run) {
            PtySession dezidu({deziduBinary().string()}, folder.path());
            if (!dezidu.waitFor("Press any key", 10s)) throw std::runtime_error("no start-up screen within 10 s");
            auto promptAt = dezidu.lastOutputAt();  // the read that brought the prompt
            dezidu.readUntilQuiet();
            firstOutput.push_back(millisecondsBetween(dezidu.started(), dezidu.firstOutputAt()));
            prompt.push_back(millisecondsBetween(dezidu.started(), promptAt));
            drawn.push_back(millisecondsBetween(dezidu.started(), dezidu.lastOutputAt()));
            dezidu.terminate();
        }
        printFigure("startup_first_output", median(firstOutput), "ms");
        printFigure("startup_prompt_shown", median(prompt), "ms");
        printFigure("startup_screen_drawn", median(drawn), "ms");
        printFigure("startup_screen_drawn_min", *std::min_element(drawn.begin(), drawn.end()), "ms");
        printFigure("startup_screen_drawn_max", *std::max_element(drawn.begin(), drawn.end()), "ms");
        printFigure("startup_runs", runs, "count", 0);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "bench_startup: %s\n", e.what());
        return 1;
    }
    return 0;
}
