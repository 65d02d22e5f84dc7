// Keyboard polling and lock states.
#include "platform/machine/keyboard.hpp"

#include <utility>

#include "platform/machine/console.hpp"
#include "platform/machine/key_codes.hpp"

namespace dezidu {

namespace {
constexpr Microseconds kLockRecheck{100'000};
}

std::string Keyboard::take(std::string key) {
    // Insert flips when the key is handed out, not when it arrives during a wait, so each Ins
    // counts once.
    if (key == extendedKey(scan::Ins)) insert_ = !insert_;
    return key;
}

std::string Keyboard::poll() {
    // The exchange empties ahead_ as it takes the key, so the next poll reads the front end again.
    if (!ahead_.empty()) return take(std::exchange(ahead_, {}));
    return take(frontEnd_.readKey(Microseconds{0}));
}

void Keyboard::waitForInput() {
    // A second read here would overwrite the key still held in ahead_.
    if (!ahead_.empty()) return;
    std::optional<Microseconds> limit;
    if (frontEnd_.lockFlagsChangeSilently()) limit = kLockRecheck;
    ahead_ = frontEnd_.readKey(limit);
}

std::string Keyboard::waitForKey() {
    for (;;) {
        auto key = poll();
        if (!key.empty()) return key;
        // The wait does not present, so the screen must be shown before it; a wait that ends
        // without a key just starts another round.
        presentScreen(frontEnd_, console_);
        waitForInput();
    }
}

LockStates Keyboard::lockStates() {
    auto flags = frontEnd_.lockFlags();
    return {insert_, flags.caps, flags.num, flags.scroll};
}

}  // namespace dezidu
