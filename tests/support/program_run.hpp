// The whole program on the headless terminal over a file system of the test's, for the tests
// that link the shell: how it ended, and the last screen it left.
#pragma once

#include <optional>
#include <string_view>

#include "headless/headless_front_end.hpp"
#include "platform/machine/calendar_date.hpp"
#include "platform/machine/platform.hpp"
#include "shell/run.hpp"

namespace dezidu::testing {

struct ProgramRun {
    ProgramEnd end;
    ScreenMemory screen;
};

// Runs the program on `disk` with `keys` typed, on the day `today` when one is given.
inline ProgramRun runWholeProgram(FileSystem& disk, std::string_view keys, std::optional<CalendarDate> today = {}) {
    HeadlessFrontEnd terminal;
    if (today) terminal.setToday(*today);
    terminal.type(keys);
    Platform machine(terminal, disk);
    auto end = runProgram(machine);
    return {end, machine.screen};
}

}  // namespace dezidu::testing
