// The program from start to end: start-up screen, scratch file, settings, main menu, and a new
// run after an abandoned bulletin. Failures end it with the unhandled-error report.
#pragma once

#include <string>

namespace dezidu {

class Platform;
class PlatformError;

struct ProgramEnd {
    int exitStatus = 0;
    bool keepScreen = false;  // the last screen says something the user should still see
    std::string errorLine;    // for the error log: what failed, when something did
};

ProgramEnd runProgram(Platform& machine);

// "Error" and the number on a new line, in light grey.
void reportUnhandledError(Platform& machine, const PlatformError& error);

}  // namespace dezidu
