// Entering and leaving full-screen raw mode, with the terminal given back on every way out.
#include "platform/terminal/terminal_session.hpp"

#include "platform/machine/cp437.hpp"
#include "platform/terminal/terminal_front_end.hpp"
#include "platform/terminal/terminal_signals.hpp"

#include <curses.h>
#include <langinfo.h>
#include <term.h>  // after our headers: it defines capability names such as "bell" as macros
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <stdexcept>
#include <string>

namespace dezidu {

namespace {

termios gSavedTermios;
bool gHaveSavedTermios = false;
volatile bool gRestored = true;
// Escape strings that leave the full screen, precomputed so a crash handler can write them.
char gLeaveSequence[256];
std::size_t gLeaveLength = 0;

void appendCapability(const char* name) {
    char* value = tigetstr(const_cast<char*>(name));
    if (!value || value == reinterpret_cast<char*>(-1)) return;
    auto length = std::strlen(value);
    if (gLeaveLength + length >= sizeof gLeaveSequence) return;
    std::memcpy(gLeaveSequence + gLeaveLength, value, length);
    gLeaveLength += length;
}

// Async-signal-safe: the crash path and the terminate handler use it.
void restoreTerminalRaw() {
    if (gRestored) return;
    gRestored = true;
    if (gLeaveLength) {
        auto ignored = ::write(STDOUT_FILENO, gLeaveSequence, gLeaveLength);
        (void)ignored;
    }
    if (gHaveSavedTermios) ::tcsetattr(STDIN_FILENO, TCSANOW, &gSavedTermios);
}

void restoreTerminal() {
    if (gRestored) return;
    // The screen is drawn past curses, which takes the attributes to be plain when it leaves.
    const char* plain = tigetstr(const_cast<char*>("sgr0"));
    if (plain && plain != reinterpret_cast<char*>(-1)) {
        auto ignored = ::write(STDOUT_FILENO, plain, std::strlen(plain));
        (void)ignored;
    }
    endwin();
    gRestored = true;
    if (gHaveSavedTermios) ::tcsetattr(STDIN_FILENO, TCSANOW, &gSavedTermios);
}

[[noreturn]] void onTerminate() {
    restoreTerminalRaw();
    std::abort();
}

void printScreenText(const ScreenMemory& screen, int reportRow, int rowsAfter) {
    const char* codeset = nl_langinfo(CODESET);
    bool utf8 = codeset && std::strcmp(codeset, "UTF-8") == 0;
    int lastRow = kScreenRows;
    while (lastRow > 0 && screen.rowText(lastRow).find_first_not_of(' ') == std::string::npos) --lastRow;
    // A full screen would push the rows above out of sight; the report must stay in view.
    int rows = std::max(1, kScreenRows - rowsAfter);
    int firstRow = std::max(1, lastRow - rows + 1);
    if (reportRow >= 1 && reportRow < firstRow) {
        firstRow = reportRow;
        lastRow = firstRow + rows - 1;
    }
    for (int row = firstRow; row <= lastRow; ++row) {
        auto text = screen.rowText(row);
        text.erase(text.find_last_not_of(' ') + 1);
        if (utf8) {
            text = cp437ToUtf8(text);
        } else {
            for (auto& ch : text) ch = cp437ToAscii(static_cast<unsigned char>(ch));
        }
        std::fputs(text.c_str(), stdout);
        std::fputc('\n', stdout);
    }
    std::fflush(stdout);
}

}  // namespace

TerminalSession::TerminalSession() {
    std::setlocale(LC_ALL, "");
    if (!isatty(STDIN_FILENO) || !isatty(STDOUT_FILENO))
        throw std::runtime_error("Dezidu needs a terminal: its input and output must not be redirected");
    gHaveSavedTermios = ::tcgetattr(STDIN_FILENO, &gSavedTermios) == 0;
    // The handlers come first, so that curses keeps them instead of setting its own.
    installTerminalSignalHandlers(restoreTerminalRaw);
    std::set_terminate(onTerminate);
    SCREEN* screen = newterm(nullptr, stdout, stdin);
    if (!screen) {
        removeTerminalSignalHandlers();
        const char* term = std::getenv("TERM");
        throw std::runtime_error(std::string("Dezidu cannot use this terminal (TERM=") + (term ? term : "") + ")");
    }
    gRestored = false;
    gLeaveLength = 0;
    for (const char* name : {"sgr0", "cnorm", "rmcup"}) appendCapability(name);
    std::atexit(restoreTerminal);
    raw();
    noecho();
    nonl();
    intrflush(stdscr, FALSE);
    keypad(stdscr, TRUE);
    meta(stdscr, TRUE);
    frontEnd_ = std::make_unique<TerminalFrontEnd>();
}

TerminalSession::~TerminalSession() {
    frontEnd_.reset();
    restoreTerminal();
    removeTerminalSignalHandlers();
    if (lastWords_) printScreenText(*lastWords_, reportRow_, rowsAfter_);
}

FrontEnd& TerminalSession::frontEnd() { return *frontEnd_; }

void TerminalSession::keepScreenAfterExit(const ScreenMemory& screen, int reportRow, int rowsAfter) {
    lastWords_ = std::make_unique<ScreenMemory>(screen);
    reportRow_ = reportRow;
    rowsAfter_ = rowsAfter;
}

}  // namespace dezidu
