#include "shell/run.hpp"

#include <new>

#include "config/settings.hpp"
#include "config/settings_file.hpp"
#include "platform/machine/platform.hpp"
#include "platform/files/platform_error.hpp"
#include "publish/news_paths.hpp"
#include "shell/main_menu.hpp"
#include "shell/screen_image.hpp"
#include "toolkit/key_reader.hpp"

namespace dezidu {

namespace {

constexpr int kLightGrey = 7, kBlack = 0, kLightCyan = 11;

void showStartupScreen(Platform& machine) {
    machine.setTextMode();  // light grey on black, cleared
    loadScreenImage(machine, "data1.dat");
    machine.console.setForeground(kLightCyan);
    machine.keyboard.waitForKey();
}

// Written and deleted on every start.
void touchScratchFile(Platform& machine) {
    auto& files = machine.files;
    int number = files.open(kBodyFileName, FileMode::output);
    files.writeLine(number, "You've found the hidden message.  Good job!");
    files.close(number);
    files.kill(kBodyFileName);
}

// One run; its settings and pending keys die with it, so a restart starts from nothing.
class Run {
public:
    explicit Run(Platform& machine) : machine_(machine), keys_(machine.keyboard) {}

    MenuEnd execute() {
        showStartupScreen(machine_);
        touchScratchFile(machine_);
        loadSettings(machine_.files, settings_);
        return runMainMenu(machine_, keys_, settings_);
    }

private:
    Platform& machine_;
    Settings settings_;
    KeyReader keys_;
};

}  // namespace

void reportUnhandledError(Platform& machine, const PlatformError& error) {
    auto& console = machine.console;
    // Output that ended in the bottom-right cell has its move to a new row still to come.
    if (console.cursor().col != 1 && !console.moveHeld()) console.lineEnd();
    console.setColour(kLightGrey, kBlack);
    console.print("Error " + std::to_string(error.number()));
    machine.present();
}

namespace {
ProgramEnd endWithError(Platform& machine, const PlatformError& error) {
    machine.files.abandonAll();
    reportUnhandledError(machine, error);
    return {1, true, "error " + std::to_string(error.number()) + ": " + error.detail()};
}
}  // namespace

ProgramEnd runProgram(Platform& machine) {
    try {
        for (;;) {
            auto end = Run(machine).execute();
            if (end == MenuEnd::leave) return {};
            if (end == MenuEnd::published) return {0, true, {}};
        }
    } catch (const PlatformError& error) {
        return endWithError(machine, error);
    } catch (const std::bad_alloc&) {
        return endWithError(machine, PlatformError(err::outOfMemory, "not enough memory"));
    }
}

}  // namespace dezidu
