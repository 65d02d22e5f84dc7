// The program from start to end: the folder claimed (a second run there is refused), what a
// killed run left finished or kept, start-up screen, scratch file, settings, main menu, and a new
// run after an abandoned bulletin. Failures end it with the unhandled-error report.
#pragma once

#include <string>
#include <vector>

namespace dezidu {

class Platform;
class PlatformError;

struct ProgramEnd {
    int exitStatus = 0;
    bool keepScreen = false;  // the last screen says something the user should still see
    std::string errorLine;    // for the error log: what failed, when something did
    std::vector<std::string> notices;  // for the error log too: what the run did that the user should know
};

ProgramEnd runProgram(Platform& machine);

// "Error" and the number on a new line, in light grey.
void reportUnhandledError(Platform& machine, const PlatformError& error);

}  // namespace dezidu
