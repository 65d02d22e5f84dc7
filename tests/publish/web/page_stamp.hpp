// A page without the line at its end that records what it was drawn from (the ANSI file's
// numbers, which a page drawn in memory or to standard output does not know): what a reader sees.
#pragma once

#include <string>
#include <string_view>

namespace dezidu::testing {

inline std::string withoutStamp(std::string_view page) {
    auto at = page.rfind("\n<!-- dezidu page ");
    if (at == std::string_view::npos) return std::string(page);
    auto end = page.find('\n', at + 1);
    return std::string(page.substr(0, at + 1)) + std::string(page.substr(end + 1));
}

}  // namespace dezidu::testing
