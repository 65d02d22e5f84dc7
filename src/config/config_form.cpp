#include "config/config_form.hpp"

#include <cmath>
#include <string>
#include <string_view>
#include <vector>

#include "config/settings_file.hpp"
#include "platform/machine/key_codes.hpp"
#include "platform/machine/line_input.hpp"
#include "platform/machine/platform.hpp"
#include "platform/machine/text_fields.hpp"
#include "platform/machine/pc_colours.hpp"

namespace dezidu {

namespace {

constexpr int kFirstColour = kBlue, kLastColour = kWhite;
// The lines after the seventh that the form shows, under the seven; each is cut to one row.
constexpr std::size_t kShownMoreLines = 8;
constexpr std::size_t kShownLineWidth = 79;

// How a setting is asked for: one key, a colour from the list, or a line of text.
enum class Answer { divider, colour, path };

struct FormRow {
    std::string_view label;  // 27 characters, ending in a blank
    std::string Settings::*setting;
    Answer answer;
    std::string_view question;  // for a divider and a path
};

constexpr FormRow kRows[] = {
    {"1]. Divider character #1 : ", &Settings::divider1, Answer::divider, "Enter first divider character ]> "},
    {"2]. Divider character #2 : ", &Settings::divider2, Answer::divider, "Enter second divider character ]> "},
    {"3]. Character #1 Color   : ", &Settings::divider1Colour, Answer::colour, {}},
    {"4]. Character #2 Color   : ", &Settings::divider2Colour, Answer::colour, {}},
    {"5]. News Text Color      : ", &Settings::textColour, Answer::colour, {}},
    {"6]. ASCII News File Path : ", &Settings::asciiPath, Answer::path, "Enter full path to ASCII news file ]> "},
    {"7]. ANSI News File Path  : ", &Settings::ansiPath, Answer::path, "Enter full path to ANSI news file ]> "},
};

// Only the letters a-z change; every other byte stays as it is.
std::string upperCase(std::string text) {
    for (char& c : text)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    return text;
}

std::string trimBlanks(const std::string& text) {
    auto first = text.find_first_not_of(' ');
    if (first == std::string::npos) return {};
    return text.substr(first, text.find_last_not_of(' ') - first + 1);
}

// The lines after the seventh, in light grey as they stand in the file: the form keeps them and
// saves them unchanged; they are edited by hand.
void drawMoreLines(Platform& machine, const std::vector<std::string>& lines) {
    auto& console = machine.console;
    console.setForeground(kLightGrey);
    bool allFit = lines.size() <= kShownMoreLines;
    std::size_t shown = allFit ? lines.size() : kShownMoreLines - 1;
    for (std::size_t i = 0; i < shown; ++i) console.printLine(lines[i].substr(0, kShownLineWidth));
    if (!allFit) console.printLine("... and " + std::to_string(lines.size() - shown) + " more lines of dezidu.cfg, kept as they are");
}

void drawForm(Platform& machine, const Settings& settings) {
    auto& console = machine.console;
    console.setColour(kLightGrey, kBlack);
    console.clearScreen();
    for (const auto& row : kRows) {
        console.setForeground(kYellow);
        console.print(row.label);
        console.setForeground(kLightRed);
        console.print(settings.*row.setting);
        console.lineEnd();
    }
    drawMoreLines(machine, settings.moreLines);
    console.setForeground(kLightCyan);
    console.lineEnd();
    console.lineEnd();
    console.setForeground(kWhite);
    console.print("Select a number to edit, [S]ave, or [C]ancel ]> ");
    console.setForeground(kLightGreen);
}

// A sub-prompt: two line ends, the question in white, the answer in light green.
void ask(Platform& machine, std::string_view question) {
    auto& console = machine.console;
    console.lineEnd();
    console.lineEnd();
    console.setForeground(kWhite);
    console.print(question);
    console.setForeground(kLightGreen);
}

// A key is taken as it is, if the settings file can hold it: an extended key, Enter, a double
// quote and the end-of-file mark ring the bell and leave the divider as it was.
void editDivider(Platform& machine, std::string& divider, std::string_view question) {
    ask(machine, question);
    auto key = machine.keyboard.waitForKey();
    if (isExtendedKey(key) || !fitsInSettingsFile(key)) {
        machine.sound.beep();
        return;
    }
    machine.console.printLine(key);
    divider = key;
}

void editColour(Platform& machine, std::string& colour) {
    auto& console = machine.console;
    console.lineEnd();
    console.lineEnd();
    for (int c = kFirstColour; c <= kLastColour; ++c) {
        console.setForeground(c);
        std::string entry(1, ' ');
        entry += std::to_string(c);
        if (c != kLastColour) entry += ' ';
        console.print(entry);
    }
    console.lineEnd();
    console.lineEnd();
    console.lineEnd();
    console.setForeground(kYellow);
    console.print("Enter number of color you would like (see above) ]> ");
    console.setForeground(kLightRed);
    double whole = std::trunc(numberField(readKeyboardLine(console, machine.keyboard)));
    if (!(whole >= kFirstColour && whole <= kLastColour)) {
        machine.sound.beep();
        return;
    }
    colour = std::to_string(static_cast<int>(whole));
}

// The path keeps the case it was typed in: on this file system case matters, and an existing
// file is found whatever its case. One with a double quote in it cannot be saved: the bell.
void editPath(Platform& machine, std::string& path, std::string_view question) {
    ask(machine, question);
    auto answer = trimBlanks(textField(readKeyboardLine(machine.console, machine.keyboard)));
    if (!fitsInSettingsFile(answer)) {
        machine.sound.beep();
        return;
    }
    path = answer;
}

// The row a key chooses: "1" to "7".
const FormRow* rowOf(const std::string& key) {
    if (key.size() != 1 || key[0] < '1' || key[0] >= '1' + static_cast<int>(std::size(kRows))) return nullptr;
    return &kRows[key[0] - '1'];
}

}  // namespace

void runConfigForm(Platform& machine, Settings& settings) {
    for (;;) {
        drawForm(machine, settings);
        auto key = upperCase(machine.keyboard.waitForKey());
        machine.console.print(key);
        if (key == "C") {
            loadSettings(machine.files, settings);
            return;
        }
        if (key == "S") {
            saveSettings(machine.files, settings);
            return;
        }
        const FormRow* row = rowOf(key);
        if (!row) {
            machine.sound.beep();
            continue;
        }
        auto& value = settings.*(row->setting);
        switch (row->answer) {
        case Answer::divider: editDivider(machine, value, row->question); break;
        case Answer::colour: editColour(machine, value); break;
        case Answer::path: editPath(machine, value, row->question); break;
        }
    }
}

}  // namespace dezidu
