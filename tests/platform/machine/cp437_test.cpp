// The PC character set and its Unicode glyphs.
#include "platform/machine/cp437.hpp"

#include <gtest/gtest.h>

#include <set>

namespace dezidu {
namespace {

TEST(Cp437, BoxDrawingAndSymbolGlyphs) {
    // Each glyph stands both as a code point and as UTF-8, since the two conversions are checked
    // separately. The byte is an int so that the trace prints a number and not a character.
    const struct {
        int byte;
        char32_t glyph;
        const char* utf8;
    } cases[] = {
        {213, U'╒', "╒"}, {205, U'═', "═"}, {184, U'╕', "╕"}, {179, U'│', "│"}, {212, U'╘', "╘"}, {190, U'╛', "╛"},
        {196, U'─', "─"}, {186, U'║', "║"}, {201, U'╔', "╔"}, {219, U'█', "█"}, {176, U'░', "░"},
        {1, U'☺', "☺"},   {2, U'☻', "☻"},   {8, U'◘', "◘"},   {12, U'♀', "♀"},  {13, U'♪', "♪"},  {26, U'→', "→"},
        {27, U'←', "←"},  {127, U'⌂', "⌂"}, {128, U'Ç', "Ç"}, {225, U'ß', "ß"}, {227, U'π', "π"},
        {65, U'A', "A"},  {32, U' ', " "},  {255, U'\u00A0', "\u00A0"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.byte);
        EXPECT_EQ(cp437ToUnicode(static_cast<std::uint8_t>(c.byte)), c.glyph);
        EXPECT_EQ(cp437ToUtf8(std::string(1, static_cast<char>(c.byte))), c.utf8);
    }
}

TEST(Cp437, NoByteShowsAsAControlCharacter) {
    for (int byte = 1; byte < 256; ++byte) {
        SCOPED_TRACE(byte);
        char32_t glyph = cp437ToUnicode(static_cast<std::uint8_t>(byte));
        EXPECT_GE(glyph, 0x20u);
        EXPECT_NE(glyph, 0x7Fu);
        // 0x80 to 0x9F are Unicode's second block of control characters. 0xA0, the no-break space
        // of byte 255, lies just past it and is allowed.
        EXPECT_FALSE(glyph >= 0x80 && glyph < 0xA0);
        char stand = cp437ToAscii(static_cast<std::uint8_t>(byte));
        EXPECT_GE(stand, 0x20);
        EXPECT_LT(stand, 0x7F);
    }
    EXPECT_EQ(cp437ToAscii(0), ' ');
}

TEST(Cp437, Bytes128To255RoundTripAndAreAllDifferent) {
    std::set<char32_t> glyphs;
    for (int byte = 128; byte < 256; ++byte) {
        SCOPED_TRACE(byte);
        char32_t glyph = cp437ToUnicode(static_cast<std::uint8_t>(byte));
        // The set drops repeats, so it reaches 128 only if no two bytes share a glyph.
        glyphs.insert(glyph);
        auto back = unicodeToCp437(glyph);
        ASSERT_TRUE(back.has_value());
        EXPECT_EQ(*back, byte);
    }
    EXPECT_EQ(glyphs.size(), 128u);
    std::string all;
    // Joins 95 ASCII characters and the 128 upper bytes into one text, so the string conversions
    // are tried across glyphs of different UTF-8 lengths.
    for (int byte = 32; byte < 256; ++byte)
        if (byte != 127) all += static_cast<char>(byte);
    EXPECT_EQ(utf8ToCp437(cp437ToUtf8(all)), all);
}

TEST(Cp437, TypingAGlyphOfBytes1To31NeverGivesAControlByte) {
    for (int byte = 1; byte < 32; ++byte) {
        SCOPED_TRACE(byte);
        auto typed = unicodeToCp437(cp437ToUnicode(static_cast<std::uint8_t>(byte)));
        // Either no byte at all or one from 32 up will do; a typed symbol must not act as a
        // control key.
        EXPECT_TRUE(!typed || *typed >= 32);
    }
    EXPECT_FALSE(unicodeToCp437(U'☺').has_value());
    EXPECT_FALSE(unicodeToCp437(U'♪').has_value());
    // There is one question mark for each character, not for each of its three UTF-8 bytes.
    EXPECT_EQ(utf8ToCp437("☺→"), "??");
}

TEST(Cp437, AsciiIsItselfAndOtherCharactersHaveNoByte) {
    EXPECT_EQ(unicodeToCp437(U'a'), std::optional<std::uint8_t>('a'));
    EXPECT_EQ(unicodeToCp437(U'~'), std::optional<std::uint8_t>('~'));
    EXPECT_FALSE(unicodeToCp437(U'€').has_value());
    EXPECT_FALSE(unicodeToCp437(U'\U0001F600').has_value());
    // The literal is split because a hex escape takes every hex digit that follows, and the "e"
    // would be read as part of \xe1.
    EXPECT_EQ(utf8ToCp437("Grüße €"), "Gr\x81\xe1" "e ?");
}

}  // namespace
}  // namespace dezidu
