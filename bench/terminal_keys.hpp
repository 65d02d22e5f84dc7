// The keys a terminal of some type sends, as its terminfo description has them, for benchmarks
// that press the same keys in programs that each read the description.
#pragma once

#include <string>

namespace dezidu::bench {

struct TerminalKeys {
    std::string up, down, right, left, home, end, pageDown, f2, backspace;
    std::size_t cursorDown1Size = 0;  // the description's one-row move down (cud1), 0 where none
};

// Throws std::runtime_error when there is no description of `term`.
TerminalKeys keysOf(const std::string& term);

}  // namespace dezidu::bench
