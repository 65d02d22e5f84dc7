/*
 * Runs the main menu as two nested loops: the outer one draws the whole screen, the inner one
 * moves the selection and acts on keys. An item's action either yields an end, which is returned
 * to the caller, or yields nothing, which leads back to the outer loop and a fresh screen. The
 * settings are passed by reference, so what the configuration form changes in them is what a later
 * composition gets.
 */
#include "shell/main_menu.hpp"

#include <optional>
#include <string>
#include <string_view>

#include "config/config_form.hpp"
#include "platform/machine/key_codes.hpp"
#include "platform/machine/platform.hpp"
#include "platform/machine/pc_colours.hpp"
#include "shell/composition.hpp"
#include "shell/screen_image.hpp"
#include "toolkit/message_box.hpp"
#include "toolkit/video.hpp"

namespace dezidu {

namespace {

// What Enter does on an item.
enum class Choice { configure, compose, leave };

struct MenuItem {
    std::string_view text;
    int row;
    int col;
    Choice choice;
};

// The order here is the order in which Up and Down step through the items, and the first entry is
// the one selected whenever the screen is drawn.
constexpr MenuItem kItems[] = {
    {"   Edit Configuration   ", 8, 28, Choice::configure},
    {"  Add New News Bulletin  ", 10, 28, Choice::compose},
    {"      Exit to DOS       ", 14, 28, Choice::leave},
};
// Must equal the number of entries above: the selection wraps by it, so a larger value would index
// past the table and a smaller one would make the last items unreachable.
constexpr int kItemCount = 3;

enum class MenuCommand { previous, next, choose, leave };

// The menu's keys; any other key leaves the selection where it is.
std::optional<MenuCommand> commandFor(const std::string& key) {
    static const struct {
        std::string key;
        MenuCommand command;
    } kKeys[] = {
        {extendedKey(scan::Up), MenuCommand::previous},
        {extendedKey(scan::Down), MenuCommand::next},
        {ordinaryKey(ascii::Enter), MenuCommand::choose},
        {ordinaryKey(ascii::Esc), MenuCommand::leave},
    };
    for (const auto& entry : kKeys)
        if (entry.key == key) return entry.command;
    return std::nullopt;
}

void drawItem(Platform& machine, int item, int background) {
    const auto& it = kItems[item];
    machine.console.locate(it.row, it.col);
    machine.console.setColour(kYellow, background);
    machine.console.printLine(it.text);
}

void drawMenuScreen(Platform& machine) {
    machine.console.clearScreen();
    loadScreenImage(machine, "data2.dat");
    machine.console.setColour(kLightCyan, kBlue);
    machine.console.locate(1, 26);
    machine.console.printLine("1");
}

// Enter on an item. The configuration form comes back to the menu screen (no end); composition
// and "Exit to DOS" end the menu.
std::optional<MenuEnd> choose(Choice choice, Platform& machine, KeyReader& keys, Settings& settings) {
    switch (choice) {
    case Choice::configure:
        runConfigForm(machine, settings);
        return std::nullopt;
    case Choice::compose:
        switch (composeBulletin(machine, keys, settings)) {
        case CompositionEnd::published: return MenuEnd::published;
        case CompositionEnd::abandoned: return MenuEnd::restart;
        // No end is returned, so the caller of this function draws the menu again, just as after
        // the configuration form.
        case CompositionEnd::refused: return std::nullopt;  // the menu screen again
        }
        return MenuEnd::restart;
    case Choice::leave:
        break;
    }
    return MenuEnd::leave;
}

// The screen is saved before the box is drawn and put back after the key, so the menu beneath
// needs no redrawing. The key that closes the box is used up here and does not reach the menu.
void showNotice(Platform& machine, const std::string& notice) {
    auto saved = SaveScreen(machine);
    machine.console.setColour(kYellow, kRed);
    ShowMessageBox(machine, notice);
    machine.keyboard.waitForKey();
    RestoreScreen(machine, saved);
}

}  // namespace

MenuEnd runMainMenu(Platform& machine, KeyReader& keys, Settings& settings, const std::string& notice) {
    for (bool first = true;; first = false) {
        drawMenuScreen(machine);
        // Only the first pass shows the notice; coming back from the form or a refused composition
        // does not repeat it.
        if (first && !notice.empty()) showNotice(machine, notice);
        int item = 0;
        bool backToMenuScreen = false;
        while (!backToMenuScreen) {
            drawItem(machine, item, kRed);
            auto command = commandFor(machine.keyboard.waitForKey());
            if (!command) continue;
            switch (*command) {
            case MenuCommand::previous:
            case MenuCommand::next:
                // The old item is repainted blue before the index moves; otherwise it would stay
                // red beside the new one.
                drawItem(machine, item, kBlue);
                // Going back adds one less than the count so that the remainder is never taken of
                // a negative number: from item 0, Up gives (0 + 2) % 3 = 2, and from item 2, Down
                // gives (2 + 1) % 3 = 0.
                item = (item + (*command == MenuCommand::previous ? kItemCount - 1 : 1)) % kItemCount;
                break;
            case MenuCommand::choose:
                if (auto end = choose(kItems[item].choice, machine, keys, settings)) return *end;
                backToMenuScreen = true;
                break;
            case MenuCommand::leave:
                return MenuEnd::leave;
            }
        }
    }
}

}  // namespace dezidu
