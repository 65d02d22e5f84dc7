// The PC character set: each of the 256 bytes as the Unicode character it shows.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace dezidu {

// The glyph of a CP437 byte; bytes 0-31 and 127 are the PC's symbols, not control characters.
char32_t cp437ToUnicode(std::uint8_t byte);

// The CP437 byte for a typed Unicode character: ASCII as itself, and the characters of bytes
// 128-255. The symbols of bytes 1-31 are not taken, so typing one never gives a control key.
std::optional<std::uint8_t> unicodeToCp437(char32_t ch);

// A plain ASCII stand-in for a byte, for terminals that cannot show the glyph.
char cp437ToAscii(std::uint8_t byte);

// Appends the UTF-8 bytes of a character of the Basic Multilingual Plane (every glyph is one).
void appendUtf8(std::string& out, char32_t ch);

// UTF-8 text of a CP437 string (for messages and tests).
std::string cp437ToUtf8(const std::string& text);
void appendCp437AsUtf8(std::string& out, std::string_view text);
std::string utf8ToCp437(const std::string& text);  // characters without a byte become "?"

}  // namespace dezidu
