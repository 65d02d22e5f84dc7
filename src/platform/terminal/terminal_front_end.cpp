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
#include "platform/terminal/terminal_keys.hpp"
#include "platform/terminal/terminal_signals.hpp"
#include "platform/machine/termination.hpp"

namespace dezidu {

namespace {

// PC colour numbers 0-7 in curses' order.
constexpr short kCursesColour[8] = {COLOR_BLACK, COLOR_BLUE, COLOR_GREEN, COLOR_CYAN,
                                    COLOR_RED,   COLOR_MAGENTA, COLOR_YELLOW, COLOR_WHITE};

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

bool isLinuxConsole(int fd) {
    char type = 0;
    return ::ioctl(fd, KDGKBTYPE, &type) == 0;
}

}  // namespace

TerminalFrontEnd::TerminalFrontEnd() {
    const char* codeset = nl_langinfo(CODESET);
    utf8_ = codeset && std::strcmp(codeset, "UTF-8") == 0;
    onLinuxConsole_ = isLinuxConsole(STDIN_FILENO);
    keys_ = std::make_unique<TerminalKeys>(utf8_);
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
            wholeScreenStale_ = true;
            if (presentedOnce_) present(lastScreen_, lastCursor_);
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
