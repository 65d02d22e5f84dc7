// Bytes the news-file tests expect, written out from the layout of the news files.
#pragma once

#include <string>

namespace dezidu::testing {

// The plain divider line of = and -: 40 = and 39 - in turn, 79 characters.
inline const std::string kEqualsDashes =
    "=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=";

inline std::string repeated(const std::string& unit, int times) {
    std::string text;
    for (int i = 0; i < times; ++i) text += unit;
    return text;
}

// The coloured divider line of = in light red and - in yellow.
inline const std::string kColouredEqualsDashes = repeated("\x1b[1;31m=\x1b[1;33m-", 39) + "\x1b[1;31m=";

}  // namespace dezidu::testing
