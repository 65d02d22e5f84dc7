// The fixed words of a bulletin's block, the same for the writer of the news files and for their
// readers.
#pragma once

#include <string_view>

namespace dezidu {

// The heading's labels, each followed by its value (the date as formatDate writes it).
constexpr std::string_view kSubjectLabel = "Subject : ";
constexpr std::string_view kDateLabel = "Date    : ";
constexpr std::string_view kFooterText = "Posted with Dezidu";
// The divider line's positions: the first unit at the odd ones and the second at the even ones.
constexpr int kDividerPositions = 79;

}  // namespace dezidu
