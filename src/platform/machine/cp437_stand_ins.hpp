// Plain stand-ins for the typographic characters that text pasted from web pages and word
// processors is full of and that the PC character set lacks: dashes, curly quotes, primes, the
// ellipsis, bullets, the wide spaces, the euro sign and a few signs more.
#pragma once

#include <optional>
#include <string_view>

namespace dezidu {

// The CP437 bytes that stand in for `ch`, or none when it has no stand-in (a character CP437 has
// needs none; an emoji has none). Some stand-ins are empty: a soft hyphen or a zero-width space
// shows nothing and stands for nothing. No stand-in holds a control byte.
std::optional<std::string_view> cp437StandIn(char32_t ch);

}  // namespace dezidu
