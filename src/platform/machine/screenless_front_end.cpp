/*
 * Answers a poll with no key and turns every other wait into an exception, since no key could end
 * it.
 */
#include "platform/machine/screenless_front_end.hpp"

#include <stdexcept>

namespace dezidu {

std::string ScreenlessFrontEnd::readKey(std::optional<Microseconds> timeout) {
    if (timeout && timeout->count() == 0) return {};
    throw std::logic_error("a command without a terminal waited for a key");
}

}  // namespace dezidu
