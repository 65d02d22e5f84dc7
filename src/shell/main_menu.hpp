// The main menu: three items on the menu screen image, moved with Up and Down, chosen with Enter.
#pragma once

#include <string>

namespace dezidu {

class Platform;
class KeyReader;
struct Settings;

enum class MenuEnd {
    leave,      // Esc, or "Exit to DOS": the program ends at once
    published,  // a bulletin was published: the program ends
    restart,    // a bulletin was abandoned: the run starts over
};

// A `notice` (such as a leftover in the news folder that Dezidu leaves alone) is shown in a message
// box on the menu until a key is pressed.
MenuEnd runMainMenu(Platform& machine, KeyReader& keys, Settings& settings, const std::string& notice = {});

}  // namespace dezidu
