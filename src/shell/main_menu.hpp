// The main menu: three items on the menu screen image, moved with Up and Down, chosen with Enter.
#pragma once

namespace dezidu {

class Platform;
class KeyReader;
struct Settings;

enum class MenuEnd {
    leave,      // Esc, or "Exit to DOS": the program ends at once
    published,  // a bulletin was published: the program ends
    restart,    // a bulletin was abandoned: the run starts over
};

MenuEnd runMainMenu(Platform& machine, KeyReader& keys, Settings& settings);

}  // namespace dezidu
