// Reading a line from the keyboard (text_fields.hpp takes a number or a text field from it).
#pragma once

#include <cstddef>
#include <string>

namespace dezidu {

class Console;
class Keyboard;

constexpr std::size_t kLongestInputLine = 255;

// Echoes what is typed at the cursor, up to 255 characters; Backspace or Left removes the last
// character, Esc all of them; Enter ends the line and moves to the next row. No prompt is shown.
std::string readKeyboardLine(Console& console, Keyboard& keyboard);

}  // namespace dezidu
