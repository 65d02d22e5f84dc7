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
#include "platform/terminal/terminal_signals.hpp"
#include "platform/machine/termination.hpp"

namespace dezidu {

namespace {

// Terminal keys and the scan codes they give; keypad and grey keys give the same code.
constexpr struct {
    int curses;
    char scan;
} kExtendedKeys[] = {
    {KEY_F(1), scan::F1}, {KEY_F(2), scan::F2}, {KEY_F(3), scan::F3}, {KEY_F(4), scan::F4},
    {KEY_F(5), scan::F5}, {KEY_F(6), scan::F6}, {KEY_F(7), scan::F7}, {KEY_F(8), scan::F8},
    {KEY_F(9), scan::F9}, {KEY_F(10), scan::F10},
    {KEY_HOME, scan::Home}, {KEY_A1, scan::Home}, {KEY_FIND, scan::Home},
    {KEY_UP, scan::Up}, {KEY_PPAGE, scan::PgUp}, {KEY_A3, scan::PgUp},
    {KEY_LEFT, scan::Left}, {KEY_B2, scan::Center}, {KEY_RIGHT, scan::Right},
    {KEY_END, scan::End}, {KEY_C1, scan::End}, {KEY_SELECT, scan::End},
    {KEY_DOWN, scan::Down}, {KEY_NPAGE, scan::PgDn}, {KEY_C3, scan::PgDn},
    {KEY_IC, scan::Ins}, {KEY_DC, scan::Del}, {KEY_BTAB, scan::ShiftTab},
};

// The sequences that terminals send for the editing, cursor and function keys, whatever their
// description says: tmux, PuTTY and the Linux console send ESC [ 1 ~ for Home under TERM=xterm,
// whose description names ESC O H, and most terminals that are run as a vt220 have an F5. Each is
// taken for its key where the description leaves it unbound.
constexpr struct {
    const char* sequence;
    int curses;
} kCommonKeySequences[] = {
    {"\x1b[1~", KEY_HOME}, {"\x1b[7~", KEY_HOME}, {"\x1b[H", KEY_HOME},   {"\x1bOH", KEY_HOME},
    {"\x1b[4~", KEY_END},  {"\x1b[8~", KEY_END},  {"\x1b[F", KEY_END},    {"\x1bOF", KEY_END},
    {"\x1b[2~", KEY_IC},   {"\x1b[3~", KEY_DC},   {"\x1b[5~", KEY_PPAGE}, {"\x1b[6~", KEY_NPAGE},
    {"\x1b[A", KEY_UP},    {"\x1b[B", KEY_DOWN},  {"\x1b[C", KEY_RIGHT},  {"\x1b[D", KEY_LEFT},
    {"\x1bOA", KEY_UP},    {"\x1bOB", KEY_DOWN},  {"\x1bOC", KEY_RIGHT},  {"\x1bOD", KEY_LEFT},
    {"\x1bOP", KEY_F(1)},  {"\x1bOQ", KEY_F(2)},  {"\x1bOR", KEY_F(3)},   {"\x1bOS", KEY_F(4)},
    {"\x1b[11~", KEY_F(1)}, {"\x1b[12~", KEY_F(2)}, {"\x1b[13~", KEY_F(3)}, {"\x1b[14~", KEY_F(4)},
    {"\x1b[15~", KEY_F(5)}, {"\x1b[17~", KEY_F(6)}, {"\x1b[18~", KEY_F(7)}, {"\x1b[19~", KEY_F(8)},
    {"\x1b[20~", KEY_F(9)}, {"\x1b[21~", KEY_F(10)}, {"\x1b[Z", KEY_BTAB},
};

// The scan codes of Alt and a letter or digit, as the PC keyboard gives them.
std::optional<char> altScanCode(wint_t ch) {
    constexpr const char* kRows[] = {"qwertyuiop", "asdfghjkl", "zxcvbnm"};
    constexpr int kFirstScan[] = {16, 30, 44};
    if (ch >= 'A' && ch <= 'Z') ch = ch - 'A' + 'a';
    for (int row = 0; row < 3; ++row)
        if (ch >= 'a' && ch <= 'z')
            if (const char* at = std::strchr(kRows[row], static_cast<int>(ch)))
                return static_cast<char>(kFirstScan[row] + (at - kRows[row]));
    if (ch >= '1' && ch <= '9') return static_cast<char>(120 + (ch - '1'));
    if (ch == '0') return static_cast<char>(129);
    return std::nullopt;
}

// An Esc that curses gave back with more bytes right behind it is no lone Esc: it is Alt and a
// key ("\ex"), or the sequence of a key that the terminal description does not know. Taken as Esc
// it would leave the menu or abandon a bulletin. Gives the key it stands for ("" for one without
// a PC code), or nothing when the Esc was alone.
std::optional<std::string> keyAfterEscape() {
    wtimeout(stdscr, 0);
    wint_t next = 0;
    int result = get_wch(&next);
    if (result == ERR) return std::nullopt;
    if (result == OK && (next == '[' || next == 'O')) {
        // The rest of a control sequence: parameters and intermediates up to its final byte.
        bool control = next == '[';
        while (get_wch(&next) == OK) {
            if (!control || (next >= 0x40 && next <= 0x7E)) break;
        }
        return std::string{};
    }
    if (result == OK) {
        if (auto scanCode = altScanCode(next)) return extendedKey(*scanCode);
        if (next >= 32 && next < 127) return std::string{};
        unget_wch(static_cast<wchar_t>(next));
    } else {
        ungetch(static_cast<int>(next));
    }
    return std::nullopt;
}

// After a read that gave nothing: input that has hung up, or reports itself readable with no
// byte to read, is at its end.
bool inputIsGone() {
    pollfd input{STDIN_FILENO, POLLIN, 0};
    if (::poll(&input, 1, 0) <= 0) return false;
    if (input.revents & (POLLHUP | POLLERR | POLLNVAL)) return true;
    int waiting = 0;
    return (input.revents & POLLIN) && ::ioctl(STDIN_FILENO, FIONREAD, &waiting) == 0 && waiting == 0;
}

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
    for (const auto& key : kCommonKeySequences)
        if (key_defined(key.sequence) == 0) define_key(key.sequence, key.curses);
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
    sendToTerminal(renderer_.plainAttributes());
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
    sendToTerminal(renderer_.plainAttributes());
    attrset(A_NORMAL);
    erase();
    move(0, 0);
    clearok(curscr, TRUE);
    refresh();
    renderer_.screenCleared(LINES, COLS);
    wholeScreenStale_ = false;
}

void TerminalFrontEnd::present(const ScreenMemory& screen, const CursorState& cursor) {
    lastScreen_ = screen;
    lastCursor_ = cursor;
    presentedOnce_ = true;
    if (tooSmall()) {
        showSizeNotice();
        return;
    }
    if (wholeScreenStale_) clearForRenderer();
    sendToTerminal(renderer_.render(screen, cursor));
    if (!shownCursor_ || shownCursor_->visible != cursor.visible) curs_set(cursor.visible ? 1 : 0);
    shownCursor_ = cursor;
}

std::string TerminalFrontEnd::keyFor(int result, unsigned ch) {
    if (result == KEY_CODE_YES) {
        if (ch == KEY_BACKSPACE) return "\b";
        if (ch == KEY_ENTER) return "\r";
        for (const auto& key : kExtendedKeys)
            if (key.curses == static_cast<int>(ch)) return extendedKey(key.scan);
        return {};
    }
    if (ch == 127) return "\b";
    if (ch == 0) return {};
    if (ch == '\n') return "\r";
    auto byte = unicodeToCp437(static_cast<char32_t>(ch));
    if (!byte) return {};
    return std::string(1, static_cast<char>(*byte));
}

std::string TerminalFrontEnd::readKey(std::optional<Microseconds> limit) {
    for (;;) {
        if (int signal = pendingTerminationSignal()) throw TerminationRequested{signal};
        int wait = -1;
        if (limit) wait = static_cast<int>((limit->count() + 999) / 1000);
        wtimeout(stdscr, wait);
        wint_t ch = 0;
        int result = get_wch(&ch);
        if (int signal = pendingTerminationSignal()) throw TerminationRequested{signal};
        if (result == ERR) {
            // The terminal went away without a hang-up signal: end as after one, rather than
            // wake again and again on an input that has nothing more to give.
            if (inputIsGone()) throw TerminationRequested{SIGHUP};
            // A read broken off by a signal that was not for ending is simply tried again.
            if (wait < 0) continue;
            return {};
        }
        if (result == KEY_CODE_YES && ch == KEY_RESIZE) {
            wholeScreenStale_ = true;
            if (presentedOnce_) present(lastScreen_, lastCursor_);
            if (wait < 0) continue;
            return {};
        }
        if (result == OK && ch == ascii::Esc) {
            if (auto key = keyAfterEscape()) {
                if (!key->empty() || wait >= 0) return *key;
                continue;
            }
        }
        auto key = keyFor(result, ch);
        if (!key.empty() || wait >= 0) return key;
    }
}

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
