#include "shell/main_menu.hpp"

#include <string_view>

#include "config/config_form.hpp"
#include "platform/machine/key_codes.hpp"
#include "platform/machine/platform.hpp"
#include "publish/composition.hpp"
#include "shell/screen_image.hpp"

namespace dezidu {

namespace {

struct MenuItem {
    std::string_view text;
    int row;
    int col;
};

constexpr MenuItem kItems[] = {
    {"   Edit Configuration   ", 8, 28},
    {"  Add New News Bulletin  ", 10, 28},
    {"      Exit to DOS       ", 14, 28},
};
constexpr int kItemCount = 3;
constexpr int kYellow = 14, kRed = 4, kBlue = 1, kLightCyan = 11;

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

}  // namespace

MenuEnd runMainMenu(Platform& machine, KeyReader& keys, Settings& settings) {
    for (;;) {
        drawMenuScreen(machine);
        int item = 0;
        bool backToMenuScreen = false;
        while (!backToMenuScreen) {
            drawItem(machine, item, kRed);
            auto key = machine.keyboard.waitForKey();
            if (key == extendedKey(scan::Up) || key == extendedKey(scan::Down)) {
                drawItem(machine, item, kBlue);
                int step = key == extendedKey(scan::Up) ? kItemCount - 1 : 1;
                item = (item + step) % kItemCount;
            } else if (key == "\r") {
                if (item == 0) {
                    runConfigForm(machine, settings);
                    backToMenuScreen = true;
                } else if (item == 1) {
                    return composeBulletin(machine, keys, settings) == CompositionEnd::published ? MenuEnd::published
                                                                                                  : MenuEnd::restart;
                } else {
                    return MenuEnd::leave;
                }
            } else if (key == "\x1b") {
                return MenuEnd::leave;
            }
        }
    }
}

}  // namespace dezidu
