// Reading a line from the keyboard, and taking a number or a text field from it.
#pragma once

#include <string>
#include <string_view>

namespace dezidu {

class Console;
class Keyboard;

constexpr std::size_t kLongestInputLine = 255;

// Echoes what is typed at the cursor, up to 255 characters; Backspace or Left removes the last
// character, Esc all of them; Enter ends the line and moves to the next row. No prompt is shown.
std::string readKeyboardLine(Console& console, Keyboard& keyboard);

// The number at the start of `text`: leading blanks skipped, digits read as far as they go;
// no digits give 0.
double numberAtStart(std::string_view text);

// The nearest whole number, halves to even.
long long roundToWhole(double value);

// The first number field of an input line: leading blanks and tabs skipped, ended by a comma.
double numberField(std::string_view line);

// The first text field of an input line: leading blanks and tabs skipped; from a leading double
// quote up to the next one, otherwise up to the first comma or the end.
std::string textField(std::string_view line);

}  // namespace dezidu
