// How a pipe colour code of the BBS world is written: a bar and two digits, |00 to |23. Anything
// else after a bar is text, the bar too. What the codes become is pipe_codes.hpp's.
#pragma once

#include <cstddef>
#include <string_view>

namespace dezidu {

constexpr std::size_t kPipeCodeLength = 3;

// The code's number (0-23) when a pipe code begins at `at`, else -1.
int pipeCodeAt(std::string_view text, std::size_t at);

}  // namespace dezidu
