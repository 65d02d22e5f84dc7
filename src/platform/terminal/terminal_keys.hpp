// Keys from the terminal through curses, as PC key codes: the key sequences of the terminal
// description and the common ones it may leave out, the characters of the locale as their CP437
// bytes, and a wait that wakes for input, a resize or a signal. A byte that is no character, and
// a character that CP437 does not have, is refused with the bell; the keys after it come at once.
#pragma once

#include <chrono>
#include <deque>
#include <optional>
#include <string>

#include "platform/terminal/input_decoder.hpp"

namespace dezidu {

// How long the rest of a key's sequence may take after its Esc (or the rest of a character after
// its first byte) before the Esc is taken as a key of its own, in milliseconds: ESCDELAY when it
// holds a whole number up to a minute, otherwise long enough for a remote link and short enough
// that a lone Esc acts at once.
constexpr int kDefaultEscapeDelay = 200;
int escapeDelayFrom(const char* value);

class TerminalKeys {
public:
    using Clock = std::chrono::steady_clock;

    struct Event {
        enum class Kind { key, resized, timedOut };
        Kind kind = Kind::timedOut;
        std::string key;  // for a key: its code
    };

    // The curses screen must be open.
    explicit TerminalKeys(bool utf8);

    // Waits for the next key, a change of the terminal's size, or `deadline` (none: no limit).
    // Throws TerminationRequested when a signal asked the program to end or the input is gone.
    Event next(std::optional<Clock::time_point> deadline);
    // The waits of next also end, as timed out, when `descriptor` has input or has ended (-1: none).
    void watchAlso(int descriptor) { alsoWatched_ = descriptor; }

private:
    std::optional<Event> fromCurses(int waiting);
    void decodeFrom(int byte);
    void takeDecoded();
    void takeCharacter(char32_t ch);
    std::optional<std::string> keyAfterEscape(bool burst);
    void giveBack(int key);  // to curses, which gives it first at the next read

    InputDecoder decoder_;
    bool utf8_;
    int escapeDelay_;
    std::deque<std::string> ready_;  // keys decoded and not yet handed out
    bool inputWasReadable_ = false;  // the last wait ended on input, and nothing was read since
    bool cursesMayHold_ = true;      // curses may have a key without a byte waiting
    int alsoWatched_ = -1;
};

}  // namespace dezidu
