// The decoding of terminal bytes: whole characters in order, and each bad byte on its own, so
// that what follows a bad byte is read afresh and nothing is held back.
#include <gtest/gtest.h>

#include <clocale>

#include "platform/terminal/input_decoder.hpp"

namespace dezidu {
namespace {

using Kind = DecodedInput::Kind;

DecodedInput ch(char32_t c) { return {Kind::character, c}; }
// A bad item carries the value of the byte itself, so a test can tell which byte was rejected.
DecodedInput bad(unsigned char first) { return {Kind::bad, first}; }

// All bytes are pushed before anything is taken out. The decoder belongs to the caller, so a
// character left unfinished here can be completed by the next call.
std::vector<DecodedInput> decode(InputDecoder& decoder, std::string_view bytes) {
    for (unsigned char byte : bytes) decoder.push(byte);
    std::vector<DecodedInput> out;
    for (DecodedInput d; decoder.next(d);) out.push_back(d);
    return out;
}

std::string describe(const std::vector<DecodedInput>& all) {
    std::string text;
    for (const auto& d : all) text += (d.kind == Kind::bad ? "bad " : "ch ") + std::to_string(d.ch) + "; ";
    return text;
}

// Some literals are split, as in "\xFF" "a", because a hex escape would otherwise swallow the
// following letter as another digit. A valid beginning cut short gives one bad item for its first
// byte (E2 82 before c), while bytes that could never continue the character are each bad on their
// own (E0 80 80 gives three).
TEST(InputDecoderTest, Utf8) {
    const struct {
        const char* name;
        std::string bytes;
        std::vector<DecodedInput> decoded;
    } cases[] = {
        {"ASCII", "aZ\r\x1b", {ch('a'), ch('Z'), ch('\r'), ch(27)}},
        {"two, three and four bytes", "\xC3\xA9\xE2\x96\x91\xF0\x9F\x98\x80", {ch(0xE9), ch(0x2591), ch(0x1F600)}},
        {"a byte UTF-8 never uses", "\xFF" "a", {bad(0xFF), ch('a')}},
        {"an overlong two-byte form", "\xC0\xAF" "b", {bad(0xC0), bad(0xAF), ch('b')}},
        {"an overlong three-byte form", "\xE0\x80\x80", {bad(0xE0), bad(0x80), bad(0x80)}},
        {"a surrogate", "\xED\xA0\x80", {bad(0xED), bad(0xA0), bad(0x80)}},
        {"above U+10FFFF", "\xF4\x90\x80\x80", {bad(0xF4), bad(0x90), bad(0x80), bad(0x80)}},
        {"a character cut short by ASCII", "\xE2\x82" "c", {bad(0xE2), ch('c')}},
        {"a character cut short by another", "\xE2\xC3\xA9", {bad(0xE2), ch(0xE9)}},
        {"a continuation with no start", "\x80\xBF" "d", {bad(0x80), bad(0xBF), ch('d')}},
        {"the highest character", "\xF4\x8F\xBF\xBF", {ch(0x10FFFF)}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        InputDecoder decoder(true);
        auto got = decode(decoder, c.bytes);
        EXPECT_EQ(got, c.decoded) << describe(got);
        EXPECT_FALSE(decoder.incomplete());
    }
}

TEST(InputDecoderTest, ACharacterBegunWaitsForItsRestAndIsBadWhenItDoesNotCome) {
    InputDecoder decoder(true);
    EXPECT_TRUE(decode(decoder, "\xE2\x82").empty());
    EXPECT_TRUE(decoder.incomplete());
    // E2 82 AC carries the bits 2, 02 and 2C, which join to 0x20AC; the first two bytes must have
    // survived from the earlier call.
    EXPECT_EQ(decode(decoder, "\xAC"), std::vector<DecodedInput>{ch(0x20AC)});

    EXPECT_TRUE(decode(decoder, "\xF0\x9F").empty());
    // With no more bytes to come, the begun F0 9F is given up as a single bad F0, and the x after
    // it is read afresh.
    decoder.endOfBytes();
    EXPECT_EQ(decode(decoder, ""), std::vector<DecodedInput>{bad(0xF0)});
    EXPECT_FALSE(decoder.incomplete());
    EXPECT_EQ(decode(decoder, "x"), std::vector<DecodedInput>{ch('x')});
}

TEST(InputDecoderTest, TheCLocaleHasOnlyAscii) {
    ASSERT_NE(std::setlocale(LC_CTYPE, "C"), nullptr);
    InputDecoder decoder(false);
    // In UTF-8 0xE9 would start a three-byte character and wait; here it must come out at once as
    // bad, leaving b intact.
    auto got = decode(decoder, "a\xE9" "b\xFF\x80\r");
    EXPECT_EQ(got, (std::vector<DecodedInput>{ch('a'), bad(0xE9), ch('b'), bad(0xFF), bad(0x80), ch('\r')})) << describe(got);
}

}  // namespace
}  // namespace dezidu
