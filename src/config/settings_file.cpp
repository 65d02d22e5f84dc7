#include "config/settings_file.hpp"

#include "platform/files/file_lookup.hpp"
#include "platform/machine/platform.hpp"

namespace dezidu {

namespace {

constexpr int kLinesOfNewFile = 10;

// The settings in the order of their lines.
constexpr std::string Settings::*kFields[] = {
    &Settings::divider1,   &Settings::divider2,  &Settings::divider1Colour, &Settings::divider2Colour,
    &Settings::textColour, &Settings::asciiPath, &Settings::ansiPath,
};

}  // namespace

void loadSettings(Platform& machine, Settings& settings) { loadSettings(machine.files, settings); }

void loadSettings(Files& files, Settings& settings) {
    if (!fileExists(files, kSettingsFileName)) {
        int number = files.open(kSettingsFileName, FileMode::output);
        for (int line = 0; line < kLinesOfNewFile; ++line) files.writeLineEnd(number);
        files.close(number);
    }
    int number = files.open(kSettingsFileName, FileMode::input);
    for (auto field : kFields) settings.*field = files.readField(number);
    files.close(number);
}

void saveSettings(Platform& machine, const Settings& settings) {
    auto& files = machine.files;
    int number = files.open(kSettingsFileName, FileMode::replace);
    for (auto field : kFields) files.writeLine(number, settings.*field);
    files.close(number);
}

}  // namespace dezidu
