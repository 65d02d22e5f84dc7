// The real terminal for the length of the program. Made first in main(): it puts the terminal in
// raw full-screen mode and gives it back as it was on every way out, the normal end, an
// exception, a termination signal and a crash alike.
#pragma once

#include <memory>

#include "platform/machine/front_end.hpp"

namespace dezidu {

class TerminalFrontEnd;

class TerminalSession {
public:
    TerminalSession();  // throws std::runtime_error when the terminal cannot be used
    ~TerminalSession();

    TerminalSession(const TerminalSession&) = delete;
    TerminalSession& operator=(const TerminalSession&) = delete;

    FrontEnd& frontEnd();

    // After the terminal is given back, the text of this screen is printed, so that what the
    // program last said (a closing message, an error report) can still be read in the shell.
    // Printed are the rows that hold text, as many as an 80x25 terminal shows with `rowsAfter`
    // rows left below them (for the error line and the shell's prompt), and always `reportRow`.
    void keepScreenAfterExit(const ScreenMemory& screen, int reportRow, int rowsAfter);

private:
    std::unique_ptr<TerminalFrontEnd> frontEnd_;
    std::unique_ptr<ScreenMemory> lastWords_;
    int reportRow_ = 1;
    int rowsAfter_ = 1;
};

// Tells the session that the terminal has a new size, so that a crash still leaves the whole
// screen scrolling.
void terminalResized();

}  // namespace dezidu
