#include "shell/run.hpp"

#include <new>

#include "config/settings.hpp"
#include "config/settings_file.hpp"
#include "platform/files/files.hpp"
#include "platform/machine/platform.hpp"
#include "platform/base/platform_error.hpp"
#include "platform/files/file_lookup.hpp"
#include "platform/machine/pc_colours.hpp"
#include "publish/news_formats.hpp"
#include "publish/update/news_paths.hpp"
#include "publish/update/news_update.hpp"
#include "publish/update/rescue_copy.hpp"
#include "shell/folder_claim.hpp"
#include "shell/main_menu.hpp"
#include "shell/rescue_notice.hpp"
#include "shell/screen_image.hpp"
#include "toolkit/key_reader.hpp"

namespace dezidu {

namespace {


void showStartupScreen(Platform& machine) {
    machine.setTextMode();  // light grey on black, cleared
    loadScreenImage(machine, "data1.dat");
    machine.console.setForeground(kLightCyan);
    machine.keyboard.waitForKey();
}

// A body a run left behind (killed after F2, or unable to keep it when its publication failed)
// is kept as the next rescue copy, not overwritten by the scratch file. Gives the notice to show.
std::string keepLeftBody(Platform& machine) {
    auto& files = machine.files;
    if (!fileExists(files, kBodyFileName)) return {};
    // Its subject was never written down: the command to post it has the sysop fill it in.
    return "a bulletin left in " + std::string(kBodyFileName) + " by an earlier run is kept in " +
           keptWithPostCommand(keepAsRescueCopy(files, kBodyFileName), {});
}

// Written and deleted on every start.
void touchScratchFile(Platform& machine) {
    auto& files = machine.files;
    int number = files.open(kBodyFileName, FileMode::output);
    files.writeLine(number, "You've found the hidden message.  Good job!");
    files.close(number);
    files.kill(kBodyFileName);
}

// The settings as the start finds them, to finish a killed run's update of their news files;
// none when they cannot be read yet (the run reports that itself).
Settings settingsAtStart(Files& files) {
    Settings settings;
    try {
        if (fileExists(files, kSettingsFileName)) loadSettings(files, settings);
    } catch (const PlatformError&) {
        return {};
    }
    return settings;
}

// The box on the menu for a leftover that Dezidu leaves alone; the whole line goes to the log.
std::string boxLineFor(const PlatformError& error) {
    // The file and its owner, as the line names them first: "<file> (owner <who>) is ...".
    const auto& detail = error.detail();
    auto owner = detail.find(" (owner ");
    auto named = owner == std::string::npos ? owner : detail.find(") is ", owner);
    if (named != std::string::npos) return "Left alone: " + detail.substr(0, named + 1);
    return "News folder: " + detail;
}

// One run; its settings and pending keys die with it, so a restart starts from nothing.
class Run {
public:
    Run(Platform& machine, std::vector<std::string>& notices) : machine_(machine), keys_(machine.keyboard), notices_(notices) {}

    MenuEnd execute() {
        showStartupScreen(machine_);
        touchScratchFile(machine_);
        loadSettings(machine_.files, settings_);
        std::string notice;
        try {
            finishInterruptedUpdatesOf(machine_.files, updatedFormats(), settings_);
        } catch (const PlatformError& error) {
            // Reported, and the menu and the settings form are still reached; a publication
            // those files stand in the way of fails with the same line, keeping its body.
            notices_.push_back(error.detail() + " (error " + std::to_string(error.number()) + ")");
            notice = boxLineFor(error);
        }
        return runMainMenu(machine_, keys_, settings_, notice);
    }

private:
    Platform& machine_;
    Settings settings_;
    KeyReader keys_;
    std::vector<std::string>& notices_;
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
    return {1, true, "error " + std::to_string(error.number()) + ": " + error.detail(), {}};
}
}  // namespace

ProgramEnd runProgram(Platform& machine) {
    std::vector<std::string> notices;
    auto withNotices = [&](ProgramEnd end) {
        end.notices = notices;
        return end;
    };
    try {
        FolderClaim claim(machine.files.fileSystem());
        if (!claim.held())
            return {1, false, "Dezidu is already running in this folder (process " + std::to_string(claim.holder()) + ")", {}};
        // What a run killed in this folder left: its publication finished, its bulletin kept.
        // The record beside the news files is seen to as well before a body is kept: the copy
        // here is not synced, and after a crash it may be missing where the update was recorded.
        auto settings = settingsAtStart(machine.files);
        try {
            finishInterruptedUpdateIn(machine.files, updatedFormats(), settings, {});
        } catch (const PlatformError& error) {
            notices.push_back(error.detail() + " (error " + std::to_string(error.number()) + ")");
        }
        try {
            finishInterruptedUpdatesOf(machine.files, updatedFormats(), settings);
        } catch (const PlatformError&) {
            // What stands in the way is shown on the menu, by the run's own finish.
        }
        if (auto notice = keepLeftBody(machine); !notice.empty()) notices.push_back(notice);
        for (;;) {
            auto end = Run(machine, notices).execute();
            if (end == MenuEnd::leave) return withNotices({});
            if (end == MenuEnd::published) return withNotices({0, true, {}, {}});
        }
    } catch (const PlatformError& error) {
        return withNotices(endWithError(machine, error));
    } catch (const std::bad_alloc&) {
        return withNotices(endWithError(machine, PlatformError(err::outOfMemory, "not enough memory")));
    }
}

}  // namespace dezidu
