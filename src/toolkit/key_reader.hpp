// The editor's key reader: keys pushed back into the pending queue come out first, in order,
// before the keyboard is looked at. The queue belongs to one run and dies with it.
#pragma once

#include <string>

namespace dezidu {

class Keyboard;

class KeyReader {
public:
    explicit KeyReader(Keyboard& keyboard) : keyboard_(keyboard) {}

    // The next key code, or "" when none is pending and no key is waiting. Never waits.
    std::string GetKey();
    // Puts `keys` (key codes one after the other) in front of the pending keys.
    void PushKeys(const std::string& keys);

    const std::string& pendingKeys() const { return pendingKeys_; }

private:
    Keyboard& keyboard_;
    std::string pendingKeys_;
};

}  // namespace dezidu
