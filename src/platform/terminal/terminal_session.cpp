// Entering and leaving full-screen raw mode, with the terminal given back on every way out.
#include "platform/terminal/terminal_session.hpp"

#include "platform/machine/cp437.hpp"
#include "platform/terminal/terminal_front_end.hpp"
#include "platform/terminal/terminal_signals.hpp"

#include <curses.h>
#include <signal.h>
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
// The output's modes as they were at the start, given back where the line feeds were made plain.
termios gSavedOutput;
bool gOutputChanged = false;
volatile bool gRestored = true;
// Escape strings that leave the full screen, precomputed so a crash handler can write them: two
// buffers, the one in use named by gLeaveIndex, so that one is made again while the other serves.
struct LeaveSequence {
    char bytes[256];
    std::size_t length = 0;
};
LeaveSequence gLeave[2];
volatile sig_atomic_t gLeaveIndex = 0;

void appendCapability(LeaveSequence& sequence, const char* value) {
    if (!value || value == reinterpret_cast<char*>(-1)) return;
    auto length = std::strlen(value);
    if (sequence.length + length >= sizeof sequence.bytes) return;
    std::memcpy(sequence.bytes + sequence.length, value, length);
    sequence.length += length;
}

// Rows scrolling over the whole screen again (the renderer may have left a region set), plain
// attributes, the cursor shown, and out of the full screen.
void makeLeaveSequence() {
    int nextIndex = gLeaveIndex ? 0 : 1;
    LeaveSequence& next = gLeave[nextIndex];
    next.length = 0;
    char* region = tigetstr(const_cast<char*>("csr"));
    if (region && region != reinterpret_cast<char*>(-1) && LINES > 0) appendCapability(next, tiparm(region, 0, LINES - 1));
    for (const char* name : {"sgr0", "cnorm", "rmcup"}) appendCapability(next, tigetstr(const_cast<char*>(name)));
    gLeaveIndex = nextIndex;
}

// Async-signal-safe: the crash path and the terminate handler use it.
void restoreTerminalRaw() {
    if (gRestored) return;
    gRestored = true;
    const LeaveSequence& leave = gLeave[gLeaveIndex ? 1 : 0];
    if (leave.length) {
        auto ignored = ::write(STDOUT_FILENO, leave.bytes, leave.length);
        (void)ignored;
    }
    if (gHaveSavedTermios) ::tcsetattr(STDIN_FILENO, TCSANOW, &gSavedTermios);
    if (gOutputChanged) ::tcsetattr(STDOUT_FILENO, TCSANOW, &gSavedOutput);
}

// Line feeds go out as they are while the program owns the terminal, without the output's CR LF
// translation, so that a line feed moves the cursor down a row and keeps its column: one byte.
// Curses is told, so that it keeps the change when it sets its modes again.
void plainLineFeeds() {
    termios modes{};
    if (::tcgetattr(STDOUT_FILENO, &modes) != 0 || !(modes.c_oflag & ONLCR)) return;
    modes.c_oflag &= ~static_cast<tcflag_t>(ONLCR);
    if (::tcsetattr(STDOUT_FILENO, TCSADRAIN, &modes) != 0) return;
    gOutputChanged = true;
    def_prog_mode();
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
    if (gOutputChanged) ::tcsetattr(STDOUT_FILENO, TCSANOW, &gSavedOutput);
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
    // The terminal's character set is all the screen takes from the locale (UTF-8 or not, and
    // which bytes curses reads as characters); the texts are the program's own, in every mode.
    // The other categories stay "C", as on the command line, and are not loaded at each start.
    std::setlocale(LC_CTYPE, "");
    if (!isatty(STDIN_FILENO) || !isatty(STDOUT_FILENO))
        throw std::runtime_error("Dezidu needs a terminal: its input and output must not be redirected");
    gHaveSavedTermios = ::tcgetattr(STDIN_FILENO, &gSavedTermios) == 0;
    if (::tcgetattr(STDOUT_FILENO, &gSavedOutput) != 0) gSavedOutput = gSavedTermios;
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
    makeLeaveSequence();
    std::atexit(restoreTerminal);
    raw();
    noecho();
    nonl();
    plainLineFeeds();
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

void terminalResized() { makeLeaveSequence(); }

void TerminalSession::keepScreenAfterExit(const ScreenMemory& screen, int reportRow, int rowsAfter) {
    lastWords_ = std::make_unique<ScreenMemory>(screen);
    reportRow_ = reportRow;
    rowsAfter_ = rowsAfter;
}

}  // namespace dezidu
