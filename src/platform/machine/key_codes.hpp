// Key codes: "" for no key, one byte for an ordinary key, NUL and the scan code for an extended key.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace dezidu {

namespace scan {
constexpr char F1 = 59, F2 = 60, F3 = 61, F4 = 62, F5 = 63, F6 = 64, F7 = 65, F8 = 66, F9 = 67, F10 = 68;
constexpr char Home = 71, Up = 72, PgUp = 73, Left = 75, Center = 76, Right = 77;
constexpr char End = 79, Down = 80, PgDn = 81, Ins = 82, Del = 83, ShiftTab = 15;
}  // namespace scan

namespace ascii {
constexpr char Backspace = 8, Tab = 9, Enter = 13, CtrlU = 21, CtrlY = 25, Esc = 27;
}

inline std::string ordinaryKey(char code) { return std::string(1, code); }
inline std::string extendedKey(char scanCode) { return std::string{'\0', scanCode}; }
inline bool isExtendedKey(std::string_view key) { return key.size() == 2 && key[0] == '\0'; }
// A character typed into a text: a printable CP437 byte, the blank to the tilde or 128-255.
inline bool isTypedCharacter(std::string_view key) {
    if (key.size() != 1) return false;
    auto byte = static_cast<unsigned char>(key[0]);
    return byte >= 32 && byte != 127;
}

// Key scripts name keys in text: "Hello<Enter><F2>". Names: Enter Esc Tab BS Del Ins Home End PgUp
// PgDn Up Down Left Right F1-F10 ^A-^Z (control keys), lt (a literal "<"), and x41 (a byte in hex).
// Throws std::invalid_argument for an unknown name.
std::string parseKeyScript(std::string_view script);

// Splits a string of key codes into single keys (an extended key stays whole).
std::vector<std::string> splitKeys(std::string_view codes);

}  // namespace dezidu
