// The full-screen program when "Add New News Bulletin" meets a news path it refuses: a message
// box over the menu names the error, the reason stands below it, and a key brings the menu back.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "headless/headless_front_end.hpp"
#include "platform/files/file_system.hpp"
#include "platform/machine/platform.hpp"
#include "shell/run.hpp"

namespace dezidu::testing {

struct RefusalShown {
    bool waited = false;  // the program waited for a key with the box up
    std::string box;      // the box's line (row 15), in UTF-8
    std::string reason;   // the box of the reason below it: its lines joined by a blank
    std::string subjectRow;  // row 1: never the subject prompt
};

// Runs the program up to Enter on "Add New News Bulletin" and gives what it shows while it waits.
inline RefusalShown refusalOnCompose(FileSystem& disk = systemFileSystem()) {
    HeadlessFrontEnd keys;
    keys.type("x<Down><Enter>");
    Platform machine(keys, disk);
    RefusalShown shown;
    try {
        auto end = runProgram(machine);
        ADD_FAILURE() << "the program ended, status " << end.exitStatus << ": " << end.errorLine;
    } catch (const ScriptExhausted&) {
        shown.waited = true;
    }
    shown.box = keys.row(15);
    // The reason's box spans columns 4 to 77; its text starts in column 6.
    for (int row : {19, 20}) {
        auto line = keys.row(row);
        auto start = line.find("\u2502");  // its left side
        if (start == std::string::npos) continue;
        line = line.substr(start + std::string("\u2502").size());
        line = line.substr(0, line.find("\u2502"));
        while (!line.empty() && line.back() == ' ') line.pop_back();
        line = line.substr(std::min(line.size(), line.find_first_not_of(' ')));
        if (!line.empty()) shown.reason += (shown.reason.empty() ? "" : " ") + line;
    }
    shown.subjectRow = keys.row(1);
    return shown;
}

}  // namespace dezidu::testing
