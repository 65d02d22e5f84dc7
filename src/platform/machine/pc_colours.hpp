// The sixteen colours of the PC's text screen, by name, and how they make an attribute byte.
#pragma once

#include <array>
#include <cstdint>

namespace dezidu {

constexpr int kBlack = 0, kBlue = 1, kGreen = 2, kCyan = 3, kRed = 4, kMagenta = 5, kBrown = 6, kLightGrey = 7,
              kDarkGrey = 8, kLightBlue = 9, kLightGreen = 10, kLightCyan = 11, kLightRed = 12, kLightMagenta = 13,
              kYellow = 14, kWhite = 15;

// The ANSI colour number (as in 30 + n) of each of the eight basic PC colours. The two orders
// swap blue and red, and cyan and brown, so the same table also gives the PC colour of each ANSI
// colour number.
constexpr std::array<std::uint8_t, 8> kAnsiOrder = {0, 4, 2, 6, 1, 5, 3, 7};

// Attribute byte: foreground bits 0-3, background bits 4-6, blink bit 7.
constexpr std::uint8_t makeAttr(int foreground, int background, bool blink = false) {
    return static_cast<std::uint8_t>((foreground & 15) | ((background & 7) << 4) | (blink ? 0x80 : 0));
}

}  // namespace dezidu
