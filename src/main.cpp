// Dezidu: adds a news bulletin to a bulletin board's plain and ANSI news files.
#include <cstdio>
#include <stdexcept>
#include <string>

#include "platform/machine/platform.hpp"
#include "platform/terminal/terminal_session.hpp"
#include "platform/terminal/terminal_signals.hpp"
#include "platform/machine/termination.hpp"
#include "shell/run.hpp"

namespace {

// The line as the error log may show it: control characters (a name from the settings file may
// hold any byte) written as \xNN, so that none reaches the terminal as a control.
std::string printable(const std::string& line) {
    std::string shown;
    for (unsigned char c : line) {
        if (c < 32 || c == 127) {
            char code[5];
            std::snprintf(code, sizeof code, "\\x%02X", c);
            shown += code;
        } else {
            shown += static_cast<char>(c);
        }
    }
    return shown;
}

}  // namespace

int main() {
    using namespace dezidu;
    ProgramEnd end;
    try {
        TerminalSession terminal;  // raw full-screen mode now; given back when it goes
        Platform machine(terminal.frontEnd());
        try {
            end = runProgram(machine);
            // A request to end that came while nothing waited (during a publication) let the
            // work finish; the program ends now, as it was asked to.
            if (int signal = pendingTerminationSignal(); signal != 0 && end.exitStatus == 0) end.exitStatus = 128 + signal;
        } catch (const TerminationRequested& request) {
            end.exitStatus = 128 + request.signal;
            end.errorLine = request.report;
        }
        machine.present();
        if (end.keepScreen) terminal.keepScreenAfterExit(machine.screen);
    } catch (const std::runtime_error& e) {
        std::fprintf(stderr, "dezidu: %s\n", e.what());
        return 1;
    }
    for (const auto& notice : end.notices) std::fprintf(stderr, "dezidu: %s\n", printable(notice).c_str());
    if (!end.errorLine.empty()) std::fprintf(stderr, "dezidu: %s\n", printable(end.errorLine).c_str());
    return end.exitStatus;
}
