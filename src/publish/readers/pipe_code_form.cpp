/*
 * Tells a pipe code by its form alone, leaving the text unchanged.
 */
#include "publish/readers/pipe_code_form.hpp"

namespace dezidu {

namespace {

constexpr int kLastCode = 23;

bool isDigit(char c) { return c >= '0' && c <= '9'; }

}  // namespace

int pipeCodeAt(std::string_view text, std::size_t at) {
    // The length comes first, so a bar near the end reads nothing past it.
    if (at + kPipeCodeLength > text.size() || text[at] != '|' || !isDigit(text[at + 1]) || !isDigit(text[at + 2]))
        return -1;
    int code = (text[at + 1] - '0') * 10 + (text[at + 2] - '0');
    // |23 gives 23; |24 is text, so -1.
    return code <= kLastCode ? code : -1;
}

}  // namespace dezidu
