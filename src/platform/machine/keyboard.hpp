// The keyboard: a poll that never waits, a wait that sleeps in the operating system,
// and the four lock states (insert is kept here, toggled by the Ins key, on at start).
#pragma once

#include <functional>
#include <string>

#include "platform/machine/front_end.hpp"

namespace dezidu {

struct LockStates {
    bool insert = true;
    bool caps = false;
    bool num = false;
    bool scroll = false;
    friend bool operator==(const LockStates&, const LockStates&) = default;
};

class Keyboard {
public:
    // `presentScreen` shows the screen as it is now; it runs before every wait.
    Keyboard(FrontEnd& frontEnd, std::function<void()> presentScreen)
        : frontEnd_(frontEnd), presentScreen_(std::move(presentScreen)) {}

    // A key code at once, or "" when no key is waiting.
    std::string poll();

    // Sleeps until a key is ready to be polled; where the lock flags can change without a key,
    // it wakes after a tenth of a second at most so that the caller can look at them.
    void waitForInput();

    // Polls until a key comes, sleeping in between.
    std::string waitForKey();

    LockStates lockStates();

private:
    std::string take(std::string key);

    FrontEnd& frontEnd_;
    std::function<void()> presentScreen_;
    std::string ahead_;  // a key that arrived during a wait, handed out by the next poll
    bool insert_ = true;
};

}  // namespace dezidu
