// A piece of text `times` over, for the tests' long lines and files.
#pragma once

#include <string>

namespace dezidu::testing {

inline std::string repeated(const std::string& piece, int times) {
    std::string text;
    for (int i = 0; i < times; ++i) text += piece;
    return text;
}

}  // namespace dezidu::testing
