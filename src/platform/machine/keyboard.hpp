// The keyboard: a poll that never waits, a wait that sleeps in the operating system,
// and the four lock states (insert is kept here, toggled by the Ins key, on at start).
#pragma once

#include <string>

#include "platform/machine/front_end.hpp"

namespace dezidu {

class Console;

struct LockStates {
    bool insert = true;
    bool caps = false;
    bool num = false;
    bool scroll = false;
    friend bool operator==(const LockStates&, const LockStates&) = default;
};

class Keyboard {
public:
    // The waits show `console`'s screen before they sleep.
    Keyboard(FrontEnd& frontEnd, const Console& console) : frontEnd_(frontEnd), console_(console) {}

    // A key code at once, or "" when no key is waiting.
    std::string poll();

    // Sleeps until a key is ready to be polled; where the lock flags can change without a key,
    // it wakes after a tenth of a second at most so that the caller can look at them. It does not
    // present the screen: a caller presents first (see waitForKey).
    void waitForInput();

    // Polls until a key comes; present, then wait, whenever none is there.
    std::string waitForKey();

    LockStates lockStates();

private:
    std::string take(std::string key);

    FrontEnd& frontEnd_;
    const Console& console_;
    std::string ahead_;  // a key that arrived during a wait, handed out by the next poll
    bool insert_ = true;
};

}  // namespace dezidu
