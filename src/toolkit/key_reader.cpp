// The pending-key queue in front of the keyboard.
#include "toolkit/key_reader.hpp"

#include "platform/machine/keyboard.hpp"

namespace dezidu {

std::string KeyReader::GetKey() {
    if (pendingKeys_.empty()) return keyboard_.poll();
    std::size_t length = pendingKeys_[0] == '\0' && pendingKeys_.size() > 1 ? 2 : 1;
    std::string key = pendingKeys_.substr(0, length);
    pendingKeys_.erase(0, length);
    return key;
}

void KeyReader::PushKeys(const std::string& keys) { pendingKeys_.insert(0, keys); }

}  // namespace dezidu
