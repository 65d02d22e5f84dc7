// CP437 cells and PC colours on a curses terminal, and terminal keys as PC key codes.
#include "platform/terminal/terminal_front_end.hpp"

#include <curses.h>
#include <fcntl.h>
#include <langinfo.h>
#include <linux/kd.h>
#include <poll.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <optional>
#include <string>

#include "platform/machine/cp437.hpp"
#include "platform/machine/key_codes.hpp"
#include "platform/terminal/terminal_signals.hpp"
#include "platform/machine/termination.hpp"

namespace dezidu {

namespace {

// PC colour numbers 0-7 in curses' order.
constexpr short kCursesColour[8] = {COLOR_BLACK, COLOR_BLUE, COLOR_GREEN, COLOR_CYAN,
                                    COLOR_RED,   COLOR_MAGENTA, COLOR_YELLOW, COLOR_WHITE};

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

// Line and block glyphs as the terminal's alternate character set, where UTF-8 is not available.
chtype alternateCharacter(std::uint8_t byte) {
    switch (byte) {
    case 179: case 186: return ACS_VLINE;
    case 196: case 205: return ACS_HLINE;
    case 218: case 201: case 213: case 214: return ACS_ULCORNER;
    case 191: case 187: case 184: case 183: return ACS_URCORNER;
    case 192: case 200: case 212: case 211: return ACS_LLCORNER;
    case 217: case 188: case 190: case 189: return ACS_LRCORNER;
    case 195: case 204: case 198: case 199: return ACS_LTEE;
    case 180: case 185: case 181: case 182: return ACS_RTEE;
    case 194: case 203: case 209: case 210: return ACS_TTEE;
    case 193: case 202: case 207: case 208: return ACS_BTEE;
    case 197: case 206: case 215: case 216: return ACS_PLUS;
    case 176: case 177: case 178: return ACS_CKBOARD;
    case 219: case 220: case 221: case 222: case 223: return ACS_BLOCK;
    case 248: return ACS_DEGREE;
    case 241: return ACS_PLMINUS;
    case 249: case 250: case 7: return ACS_BULLET;
    case 243: return ACS_LEQUAL;
    case 242: return ACS_GEQUAL;
    case 227: return ACS_PI;
    case 156: return ACS_STERLING;
    case 24: return ACS_UARROW;
    case 25: return ACS_DARROW;
    case 26: case 16: return ACS_RARROW;
    case 27: case 17: return ACS_LARROW;
    case 4: return ACS_DIAMOND;
    default: return 0;
    }
}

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

}  // namespace

TerminalFrontEnd::TerminalFrontEnd() {
    const char* codeset = nl_langinfo(CODESET);
    utf8_ = codeset && std::strcmp(codeset, "UTF-8") == 0;
    onLinuxConsole_ = isLinuxConsole(STDIN_FILENO);
    for (const auto& key : kCommonKeySequences)
        if (key_defined(key.sequence) == 0) define_key(key.sequence, key.curses);
    if (has_colors() && start_color() == OK) {
        if (COLORS >= 16 && COLOR_PAIRS >= 16 * 8) colourMode_ = ColourMode::sixteen;
        else if (COLORS >= 8 && COLOR_PAIRS >= 8 * 8) colourMode_ = ColourMode::eight;
        foregrounds_ = colourMode_ == ColourMode::sixteen ? 16 : 8;
        // Where there are pairs to spare, every cell colour gets a pair of its own and pair 0
        // stays the terminal's default, so the reset curses sends after each update is short.
        // With just 64 pairs, light grey on black has to be pair 0, made light grey on black.
        firstPair_ = COLOR_PAIRS > foregrounds_ * 8 ? 1 : 0;
        if (colourMode_ != ColourMode::none) {
            if (firstPair_ == 0) assume_default_colors(COLOR_WHITE, COLOR_BLACK);
            else use_default_colors();
            for (int bg = 0; bg < 8; ++bg)
                for (int fg = 0; fg < foregrounds_; ++fg) {
                    short pair = pairFor(fg, bg);
                    if (pair == 0) continue;
                    short colour = static_cast<short>(kCursesColour[fg & 7] + (fg & 8));
                    init_pair(pair, colour, kCursesColour[bg]);
                }
        }
    }
}

// Numbered so that, without a spare pair, light grey on black is pair 0.
short TerminalFrontEnd::pairFor(int fg, int bg) const {
    return static_cast<short>(firstPair_ + (fg ^ 7) + foregrounds_ * bg);
}

TerminalFrontEnd::~TerminalFrontEnd() = default;

bool TerminalFrontEnd::tooSmall() const { return LINES < kScreenRows || COLS < kScreenCols; }

void TerminalFrontEnd::showSizeNotice() {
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
    refresh();
    wholeScreenStale_ = true;
}

void TerminalFrontEnd::setBrightBackgrounds(bool on) {
    if (on == brightBackgrounds_) return;
    brightBackgrounds_ = on;
    wholeScreenStale_ = true;
    if (!on || brightPairsMade_ || colourMode_ != ColourMode::sixteen) return;
    if (COLOR_PAIRS < firstPair_ + foregrounds_ * 16) return;
    for (int bg = 8; bg < 16; ++bg)
        for (int fg = 0; fg < foregrounds_; ++fg)
            init_pair(pairFor(fg, bg), static_cast<short>(kCursesColour[fg & 7] + (fg & 8)),
                      static_cast<short>(kCursesColour[bg & 7] + 8));
    brightPairsMade_ = true;
}

void TerminalFrontEnd::drawCell(int row, int col, Cell cell) {
    int fg = cell.attr & 15;
    int bg = (cell.attr >> 4) & 7;
    attr_t attrs = (cell.attr & 0x80) ? A_BLINK : A_NORMAL;
    if (brightBackgrounds_) {
        attrs = A_NORMAL;
        if ((cell.attr & 0x80) && brightPairsMade_) bg += 8;
    }
    short pair = 0;
    switch (colourMode_) {
    case ColourMode::sixteen:
        pair = pairFor(fg, bg);
        break;
    case ColourMode::eight:
        pair = pairFor(fg & 7, bg);
        if (fg & 8) attrs |= A_BOLD;
        break;
    case ColourMode::none:
        // Without colours, the dark backgrounds (black, blue) stay normal and the light ones
        // are reversed: the menu's selection (red) then stands out from its items (blue).
        if (bg > 1) attrs |= A_REVERSE;
        if (fg & 8) attrs |= A_BOLD;
        break;
    }
    if (utf8_) {
        wchar_t glyph[2] = {static_cast<wchar_t>(cp437ToUnicode(cell.ch)), 0};
        cchar_t wide;
        setcchar(&wide, glyph, attrs, pair, nullptr);
        mvadd_wch(row - 1, col - 1, &wide);
        return;
    }
    chtype shown = alternateCharacter(cell.ch);
    if (!shown) shown = static_cast<unsigned char>(cp437ToAscii(cell.ch));
    mvaddch(row - 1, col - 1, shown | attrs | COLOR_PAIR(pair));
}

void TerminalFrontEnd::present(const ScreenMemory& screen, const CursorState& cursor) {
    lastScreen_ = screen;
    lastCursor_ = cursor;
    presentedOnce_ = true;
    if (tooSmall()) {
        showSizeNotice();
        return;
    }
    bool changed = false;
    for (int row = 1; row <= kScreenRows; ++row)
        for (int col = 1; col <= kScreenCols; ++col) {
            auto cell = screen.cell(row, col);
            if (!wholeScreenStale_ && cell == shown_.cell(row, col)) continue;
            drawCell(row, col, cell);
            changed = true;
        }
    shown_ = screen;
    if (wholeScreenStale_) clearok(curscr, TRUE);
    wholeScreenStale_ = false;
    if (!changed && shownCursor_ == cursor) return;
    move(cursor.pos.row - 1, cursor.pos.col - 1);
    if (!shownCursor_ || shownCursor_->visible != cursor.visible) curs_set(cursor.visible ? 1 : 0);
    shownCursor_ = cursor;
    refresh();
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
