// Dezidu: adds a news bulletin to a bulletin board's plain and ANSI news files.
#include <cstdio>
#include <iostream>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/files/file_system.hpp"
#include "platform/files/spooled_bytes.hpp"
#include "platform/machine/host_process.hpp"
#include "platform/machine/platform.hpp"
#include "platform/terminal/terminal_session.hpp"
#include "platform/terminal/terminal_signals.hpp"
#include "platform/machine/termination.hpp"
#include "shell/command_line.hpp"
#include "shell/news_reading.hpp"
#include "shell/news_viewer.hpp"
#include "shell/run.hpp"

namespace {

// The viewer of `dezidu view` on the real terminal; the terminal is given back as it was.
int showNewsOnTerminal(const dezidu::NewsView& view) {
    using namespace dezidu;
    try {
        takeKeysFromTerminal();  // the news may have come through standard input
        TerminalSession terminal;
        Platform machine(terminal.frontEnd());
        try {
            runNewsViewer(machine, view);
        } catch (const TerminationRequested& request) {
            return 128 + request.signal;
        }
    } catch (const std::runtime_error& e) {
        std::fprintf(stderr, "dezidu: %s\n", e.what());
        return 1;
    }
    return 0;
}

// The full-screen program, as it runs when Dezidu is started without arguments.
int runFullScreen() {
    using namespace dezidu;
    ProgramEnd end;
    std::vector<std::string> endLines;  // for the error log: the notices, then what failed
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
        for (const auto& notice : end.notices) endLines.push_back("dezidu: " + shownName(notice));
        if (!end.errorLine.empty()) endLines.push_back("dezidu: " + shownName(end.errorLine));
        // Below the screen kept: the error log's lines, as many rows as they take, and the shell's prompt.
        int rowsAfter = 1;
        for (const auto& line : endLines) rowsAfter += static_cast<int>((line.size() + kScreenCols - 1) / kScreenCols);
        if (end.keepScreen) terminal.keepScreenAfterExit(machine.screen, machine.console.cursor().row, rowsAfter);
    } catch (const std::runtime_error& e) {
        std::fprintf(stderr, "dezidu: %s\n", e.what());
        return 1;
    }
    for (const auto& line : endLines) std::fprintf(stderr, "%s\n", line.c_str());
    return end.exitStatus;
}

}  // namespace

// Without arguments Dezidu is the full-screen program; with them, a command of the command line,
// which touches no terminal and draws nothing (the viewer of `view` aside).
int main(int argc, char** argv) {
    if (argc <= 1) return runFullScreen();
    std::vector<std::string> arguments(argv + 1, argv + argc);
    dezidu::CommandContext context{dezidu::systemFileSystem(), std::cin, std::cout, std::cerr};
    context.showNews = showNewsOnTerminal;
    context.spoolInput = dezidu::spoolStandardInput;
    context.fullScreen = runFullScreen;
    int status = dezidu::runCommandLine(arguments, context);
    std::cout.flush();
    if (!std::cout) {
        std::fprintf(stderr, "dezidu: standard output: it cannot be written\n");
        return dezidu::exit_status::failure;
    }
    return status;
}
