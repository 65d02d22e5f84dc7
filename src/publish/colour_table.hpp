// The ANSI colour sequences of the coloured news file, indexed by PC colour number.
#pragma once

#include <array>
#include <string_view>

namespace dezidu {

constexpr int kColourCount = 16;

// Entry 0 is empty (no colour); entries 1-7 reset and set a normal foreground, 8-15 a bright one.
extern const std::array<std::string_view, kColourCount> ColourTable;

// The entry a colour setting selects: its number at the start, rounded to the nearest whole
// number. An empty setting, or a number outside 0-15, selects entry 0.
std::string_view colourEntry(std::string_view colourSetting);

}  // namespace dezidu
