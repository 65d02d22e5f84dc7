// The one narrow seam between the program and the user's terminal.
// The real terminal and the headless test terminal both implement it;
// everything above it is the same code in tests and in the program.
#pragma once

#include <chrono>
#include <optional>
#include <string>

#include "platform/machine/calendar_date.hpp"
#include "platform/machine/screen_memory.hpp"

namespace dezidu {

struct CursorState {
    ScreenPos pos;
    bool visible = true;
    friend bool operator==(const CursorState&, const CursorState&) = default;
};

// The lock keys whose state the keyboard itself keeps (insert is the program's own).
struct LockFlags {
    bool caps = false;
    bool num = false;
    bool scroll = false;
    friend bool operator==(const LockFlags&, const LockFlags&) = default;
};

using Microseconds = std::chrono::microseconds;

class FrontEnd {
public:
    virtual ~FrontEnd() = default;

    // Shows the screen cells and the hardware cursor; sends only what changed since the last call.
    virtual void present(const ScreenMemory& screen, const CursorState& cursor) = 0;

    // The next key code (see key_codes.hpp). Waits up to `timeout` for one, or without limit when
    // `timeout` is empty; returns "" when none came. A zero timeout polls.
    virtual std::string readKey(std::optional<Microseconds> timeout) = 0;

    // From now on a wait of readKey also ends, giving "", when `descriptor` has input or has ended
    // (a stream read between keys); -1 watches none again. A front end that cannot watch one
    // leaves its waits as they are.
    virtual void watchAlso(int /*descriptor*/) {}

    virtual LockFlags lockFlags() = 0;
    // True where the lock flags can change without a key reaching the program (the Linux console),
    // so that a wait has to wake now and then to look at them.
    virtual bool lockFlagsChangeSilently() const = 0;

    virtual void bell() = 0;
    // Sounds `hertz` for `duration` and returns when it is over.
    virtual void tone(int hertz, Microseconds duration) = 0;
    virtual void sleep(Microseconds duration) = 0;

    virtual CalendarDate today() = 0;

    // Bit 7 of the attributes shown as a bright background instead of blink, as the PC's
    // display can be switched to do (iCE colours). Off at the start; a front end without the
    // switch keeps showing blink.
    virtual void setBrightBackgrounds(bool) {}
};

}  // namespace dezidu
