// Terminal keys as PC key codes.
#include "platform/terminal/terminal_keys.hpp"

#include <curses.h>
#include <poll.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>

#include "platform/machine/cp437.hpp"
#include "platform/machine/key_codes.hpp"
#include "platform/machine/termination.hpp"
#include "platform/terminal/terminal_signals.hpp"

namespace dezidu {

namespace {

constexpr int kLongestEscapeDelay = 60'000;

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
std::optional<char> altScanCode(int ch) {
    constexpr const char* kRows[] = {"qwertyuiop", "asdfghjkl", "zxcvbnm"};
    constexpr int kFirstScan[] = {16, 30, 44};
    if (ch >= 'A' && ch <= 'Z') ch = ch - 'A' + 'a';
    for (int row = 0; row < 3; ++row)
        if (ch >= 'a' && ch <= 'z')
            if (const char* at = std::strchr(kRows[row], ch))
                return static_cast<char>(kFirstScan[row] + (at - kRows[row]));
    if (ch >= '1' && ch <= '9') return static_cast<char>(120 + (ch - '1'));
    if (ch == '0') return static_cast<char>(129);
    return std::nullopt;
}

// The code of a key that curses knew by its sequence; "" for one without a PC code.
std::string keyForCurses(int code) {
    if (code == KEY_BACKSPACE) return "\b";
    if (code == KEY_ENTER) return "\r";
    for (const auto& key : kExtendedKeys)
        if (key.curses == code) return extendedKey(key.scan);
    return {};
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

void refuse() { beep(); }

// The bytes the terminal has sent that nobody has read yet.
int bytesWaiting() {
    int waiting = 0;
    if (::ioctl(STDIN_FILENO, FIONREAD, &waiting) != 0) return 0;
    return waiting;
}

}  // namespace

int escapeDelayFrom(const char* value) {
    if (!value || !*value || std::strlen(value) > 5) return kDefaultEscapeDelay;
    int delay = 0;
    for (const char* c = value; *c; ++c) {
        if (*c < '0' || *c > '9') return kDefaultEscapeDelay;
        delay = delay * 10 + (*c - '0');
    }
    return delay <= kLongestEscapeDelay ? delay : kDefaultEscapeDelay;
}

TerminalKeys::TerminalKeys(bool utf8)
    : decoder_(utf8), utf8_(utf8), escapeDelay_(escapeDelayFrom(std::getenv("ESCDELAY"))) {
    for (const auto& key : kCommonKeySequences)
        if (key_defined(key.sequence) == 0) define_key(key.sequence, key.curses);
    set_escdelay(escapeDelay_);
    // Curses notes a resize in its own handler; the wait must wake for it too.
    wakeTheWaitOn(SIGWINCH);
}

TerminalKeys::Event TerminalKeys::next(std::optional<Clock::time_point> deadline) {
    // A wait without a limit comes after a look that found nothing (the keyboard's poll before
    // the screen is shown): it goes to the wait at once, which ends at once on bytes waiting.
    bool countFirst = deadline.has_value();
    for (;;) {
        if (int signal = pendingTerminationSignal()) throw TerminationRequested{signal};
        if (!ready_.empty()) {
            Event event{Event::Kind::key, std::move(ready_.front())};
            ready_.pop_front();
            return event;
        }
        // Curses is asked only when the terminal has sent bytes, or when it may hold something
        // of its own (a byte given back to it, the news of a new size after a wake): a look at
        // the count of bytes waiting costs less than a read that finds none.
        int waiting = countFirst ? bytesWaiting() : 0;
        countFirst = true;
        if (waiting > 0 || cursesMayHold_) {
            cursesMayHold_ = false;
            if (auto event = fromCurses(waiting)) {
                inputWasReadable_ = false;
                if (event->kind == Event::Kind::key && event->key.empty()) continue;
                return *event;
            }
        }
        // The terminal went away without a hang-up signal: end as after one, rather than wake
        // again and again on an input that has nothing more to give.
        if (inputWasReadable_ && inputIsGone()) throw TerminationRequested{SIGHUP};
        std::optional<std::chrono::microseconds> limit;
        if (deadline) {
            auto now = Clock::now();
            if (now >= *deadline) return {};
            limit = std::chrono::duration_cast<std::chrono::microseconds>(*deadline - now);
        }
        auto end = waitForReadable(STDIN_FILENO, limit, alsoWatched_);
        inputWasReadable_ = end == WaitEnd::readable;
        if (end == WaitEnd::signalled) cursesMayHold_ = true;
        if (end == WaitEnd::timedOut || end == WaitEnd::alsoReadable) return {};
    }
}

// What curses has now, or gets within the escape delay for the rest of a sequence; nothing when
// it has nothing at all. With `waiting` bytes sent by the terminal, curses reads at once (it
// looks for input first only where it may find none).
std::optional<TerminalKeys::Event> TerminalKeys::fromCurses(int waiting) {
    wtimeout(stdscr, waiting > 0 ? -1 : 0);
    // An Esc that came with more bytes in one burst is the start of something longer.
    bool burst = waiting >= 2;
    int got = wgetch(stdscr);
    if (got == ERR) return std::nullopt;
    if (got == KEY_RESIZE) return Event{Event::Kind::resized, {}};
    if (got > 0xFF) return Event{Event::Kind::key, keyForCurses(got)};
    if (got == ascii::Esc) {
        if (auto key = keyAfterEscape(burst)) return Event{Event::Kind::key, *key};
    }
    decodeFrom(got);
    return Event{Event::Kind::key, {}};  // what it gave, if anything, is ready
}

// The bytes of one character, read as far as it needs them: they come together, or, over a slow
// link, within the escape delay.
void TerminalKeys::decodeFrom(int byte) {
    decoder_.push(static_cast<unsigned char>(byte));
    while (decoder_.incomplete()) {
        wtimeout(stdscr, escapeDelay_);
        int more = wgetch(stdscr);
        if (more == ERR || more > 0xFF || (utf8_ && more < 0x80)) {
            // A key or a plain character after a cut-short character is read on its own.
            if (more != ERR) giveBack(more);
            decoder_.endOfBytes();
            break;
        }
        decoder_.push(static_cast<unsigned char>(more));
    }
    takeDecoded();
}

void TerminalKeys::takeDecoded() {
    DecodedInput decoded;
    while (decoder_.next(decoded)) {
        if (decoded.kind == DecodedInput::Kind::bad) refuse();
        else takeCharacter(decoded.ch);
    }
}

void TerminalKeys::takeCharacter(char32_t ch) {
    if (ch == 0) return;  // Ctrl+Space and the like: no PC key
    if (ch == 127) return ready_.push_back("\b");
    if (ch == '\n') return ready_.push_back("\r");
    if (ch < 32) return ready_.push_back(std::string(1, static_cast<char>(ch)));
    auto byte = unicodeToCp437(ch);
    if (!byte) return refuse();
    ready_.push_back(std::string(1, static_cast<char>(*byte)));
}

// An Esc that curses gave back with more bytes right behind it may be no lone Esc: it is the
// sequence of a key that the terminal description does not know (its [ or O may come late over
// a slow link), or Alt and a key ("\ex", sent in one burst). Taken as Esc it would leave the menu
// or abandon a bulletin. A key typed on its own right after a lone Esc stays a key of its own.
// Gives the key it stands for ("" for one without a PC code), or nothing when the Esc was alone.
std::optional<std::string> TerminalKeys::keyAfterEscape(bool burst) {
    wtimeout(stdscr, 0);
    int next = wgetch(stdscr);
    if (next == ERR) return std::nullopt;
    if (next == '[' || next == 'O') {
        // The rest of a control sequence: parameters and intermediates up to its final byte.
        bool control = next == '[';
        for (int more = wgetch(stdscr); more != ERR; more = wgetch(stdscr))
            if (!control || (more >= 0x40 && more <= 0x7E)) break;
        return std::string{};
    }
    if (burst && next < 0x80) {
        if (auto scanCode = altScanCode(next)) return extendedKey(*scanCode);
        if (next >= 32 && next < 127) return std::string{};
    }
    giveBack(next);
    return std::nullopt;
}

void TerminalKeys::giveBack(int key) {
    ungetch(key);
    cursesMayHold_ = true;
}

}  // namespace dezidu
