// CP437 cells and PC colours on a curses terminal, and terminal keys as PC key codes.
#include "platform/terminal/terminal_front_end.hpp"

#include <curses.h>
#include <fcntl.h>
#include <langinfo.h>
#include <linux/kd.h>
#include <poll.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <optional>
#include <string>

#include "platform/machine/cp437.hpp"
#include "platform/terminal/terminal_description.hpp"
#include "platform/machine/key_codes.hpp"
#include "platform/terminal/terminal_keys.hpp"
#include "platform/terminal/terminal_session.hpp"
#include "platform/terminal/terminal_signals.hpp"
#include "platform/machine/termination.hpp"

namespace dezidu {

namespace {

bool isLinuxConsole(int fd) {
    char type = 0;
    return ::ioctl(fd, KDGKBTYPE, &type) == 0;
}

// Whether the terminal's output processing sends each line feed as CR LF.
bool lineFeedReturns() {
    termios modes{};
    return ::tcgetattr(STDOUT_FILENO, &modes) == 0 && (modes.c_oflag & OPOST) && (modes.c_oflag & ONLCR);
}

bool isUtf8Locale() {
    const char* codeset = nl_langinfo(CODESET);
    return codeset && std::strcmp(codeset, "UTF-8") == 0;
}

// Writes every byte to the terminal; a terminal that has gone takes no more.
void sendToTerminal(const std::string& bytes) {
    std::size_t done = 0;
    while (done < bytes.size()) {
        auto n = ::write(STDOUT_FILENO, bytes.data() + done, bytes.size() - done);
        if (n > 0) {
            done += static_cast<std::size_t>(n);
        } else if (n < 0 && errno == EAGAIN) {
            pollfd output{STDOUT_FILENO, POLLOUT, 0};
            ::poll(&output, 1, 100);
        } else if (!(n < 0 && errno == EINTR)) {
            return;
        }
    }
}

}  // namespace

TerminalFrontEnd::TerminalFrontEnd()
    : utf8_(isUtf8Locale()), renderer_(TerminalDescription::current(), utf8_, lineFeedReturns()) {
    onLinuxConsole_ = isLinuxConsole(STDIN_FILENO);
    keys_ = std::make_unique<TerminalKeys>(utf8_);
}

// Curses leaves the full screen from where it last put the cursor: the top left corner, unless
// curses itself drew last (the notice of a terminal too small).
TerminalFrontEnd::~TerminalFrontEnd() {
    if (!wholeScreenStale_) sendToTerminal(renderer_.handBack());
}

bool TerminalFrontEnd::tooSmall() const { return LINES < kScreenRows || COLS < kScreenCols; }

// The notice is drawn by curses, on a screen it clears first: it cannot know what the renderer
// left there.
void TerminalFrontEnd::showSizeNotice() {
    if (!wholeScreenStale_) sendToTerminal(renderer_.release());
    attrset(A_NORMAL);
    erase();
    // Wrapped at word ends, so that even a narrow window shows the whole notice.
    int row = 0;
    auto show = [&row](std::string text) {
        while (!text.empty() && row < LINES) {
            std::size_t width = static_cast<std::size_t>(COLS > 0 ? COLS : 1);
            std::size_t cut = text.size() <= width ? text.size() : text.rfind(' ', width);
            if (cut == std::string::npos || cut == 0) cut = std::min(width, text.size());
            mvaddnstr(row++, 0, text.c_str(), static_cast<int>(cut));
            auto next = text.find_first_not_of(' ', cut);
            text.erase(0, next == std::string::npos ? text.size() : next);
        }
    };
    show("Dezidu needs a terminal of at least 80 columns by 25 rows.");
    show("Please make this window larger; the program carries on then.");
    ++row;
    show("Now: " + std::to_string(COLS) + " columns by " + std::to_string(LINES) + " rows.");
    clearok(curscr, TRUE);
    refresh();
    wholeScreenStale_ = true;
}

// Curses clears the whole terminal (at its present size) and homes the cursor; from there the
// renderer knows every cell. Curses' own picture stays blank, so it draws nothing more.
void TerminalFrontEnd::clearForRenderer() {
    if (!wholeScreenStale_) sendToTerminal(renderer_.release());
    attrset(A_NORMAL);
    erase();
    move(0, 0);
    // Curses clears the screen on its first refresh of its own accord.
    if (cursesHasDrawn_) clearok(curscr, TRUE);
    refresh();
    cursesHasDrawn_ = true;
    renderer_.screenCleared(LINES, COLS);
    wholeScreenStale_ = false;
}

void TerminalFrontEnd::present(const ScreenMemory& screen, const CursorState& cursor) {
    screen_ = &screen;
    cursor_ = cursor;
    if (tooSmall()) {
        showSizeNotice();
        return;
    }
    if (wholeScreenStale_) clearForRenderer();
    sendToTerminal(renderer_.render(screen, cursor));
    if (!shownCursor_ || shownCursor_->visible != cursor.visible) curs_set(cursor.visible ? 1 : 0);
    shownCursor_ = cursor;
}

void TerminalFrontEnd::setBrightBackgrounds(bool on) { renderer_.setBrightBackgrounds(on); }

// While the terminal is too small for the screen, nothing the user cannot see is acted on: a key
// rings the bell and is dropped.
std::string TerminalFrontEnd::readKey(std::optional<Microseconds> limit) {
    std::optional<TerminalKeys::Clock::time_point> deadline;
    if (limit) deadline = TerminalKeys::Clock::now() + *limit;
    for (;;) {
        auto event = keys_->next(deadline);
        switch (event.kind) {
        case TerminalKeys::Event::Kind::timedOut:
            return {};
        case TerminalKeys::Event::Kind::resized:
            terminalResized();
            wholeScreenStale_ = true;
            if (screen_) present(*screen_, cursor_);
            if (limit) return {};
            continue;
        case TerminalKeys::Event::Kind::key:
            if (!tooSmall()) return event.key;
            bell();
            if (limit) return {};
            continue;
        }
    }
}

void TerminalFrontEnd::watchAlso(int descriptor) { keys_->watchAlso(descriptor); }

LockFlags TerminalFrontEnd::lockFlags() {
    if (!onLinuxConsole_) return {};
    char flags = 0;
    if (::ioctl(STDIN_FILENO, KDGKBLED, &flags) != 0) return {};
    return {(flags & LED_CAP) != 0, (flags & LED_NUM) != 0, (flags & LED_SCR) != 0};
}

void TerminalFrontEnd::bell() { beep(); }

void TerminalFrontEnd::tone(int hertz, Microseconds duration) {
    long milliseconds = static_cast<long>(duration.count() / 1000);
    bool sounded = false;
    if (onLinuxConsole_ && milliseconds > 0 && hertz > 0) {
        long tone = (milliseconds << 16) | (1193180 / hertz);
        sounded = ::ioctl(STDIN_FILENO, KDMKTONE, tone) == 0;
    }
    if (!sounded) beep();
    sleep(duration);
}

void TerminalFrontEnd::sleep(Microseconds duration) {
    refresh();
    timespec rest{static_cast<time_t>(duration.count() / 1'000'000), static_cast<long>(duration.count() % 1'000'000) * 1000};
    while (::nanosleep(&rest, &rest) != 0 && errno == EINTR) {
        if (int signal = pendingTerminationSignal()) throw TerminationRequested{signal};
    }
}

CalendarDate TerminalFrontEnd::today() { return localToday(); }

}  // namespace dezidu
