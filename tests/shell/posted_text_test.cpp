// A posted text: UTF-8 into CP437 lines, and the lines into what the editor saves for them typed in.
#include <gtest/gtest.h>

#include "platform/machine/cp437.hpp"
#include "platform/machine/cp437_stand_ins.hpp"
#include "shell/posted_text.hpp"
#include "support/repeated.hpp"

namespace dezidu {
namespace {

using testing::repeated;

using Lines = std::vector<std::string>;

TEST(PostedText, LinesOfUtf8InCp437) {
    const struct {
        std::string utf8;
        Lines lines;
    } cases[] = {
        {"", {}},
        {"Hello\nWorld\n", {"Hello", "World"}},
        {"Hello\r\nWorld", {"Hello", "World"}},
        {"\n", {""}},
        {"a\n\nb\n\n", {"a", "", "b", ""}},
        {"\xEF\xBB\xBFSans BOM\n", {"Sans BOM"}},
        {"Caf\xC3\xA9 \xE2\x96\x91\xE2\x96\x93 \xC3\x9F\n", {"Caf\x82 \xB0\xB2 \xE1"}},
        {"a\tb\n", {"a\tb"}},
        {"\xC2\xA0~", {"\xFF~"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.utf8);
        EXPECT_EQ(postedLines(c.utf8), c.lines);
    }
}

TEST(PostedText, ACharacterNoBulletinCanHoldIsNamedAtItsLineAndColumn) {
    const struct {
        std::string utf8;
        int line, column;
        std::string reason;
    } cases[] = {
        {"\xE2\x82\xAC", 1, 1, "U+20AC is not in the PC character set"},
        {"Price\n10 \xE2\x82\xAC\n", 2, 4, "U+20AC"},
        {"Caf\xC3\xA9 \xF0\x9F\x98\x80", 1, 6, "U+1F600"},
        {"\xE2\x98\xBA", 1, 1, "U+263A"},          // the PC's glyph of byte 1
        {"one\rtwo", 1, 4, "control character U+000D"},  // a lone CR
        {"\x1b[31mred", 1, 1, "control character U+001B"},
        {"a\x7f", 1, 2, "control character U+007F"},
        {"ab\xFF", 1, 3, "not UTF-8"},
        {"\xC0\x80", 1, 1, "not UTF-8"},       // an overlong NUL
        {"\xED\xA0\x80", 1, 1, "not UTF-8"},   // a surrogate
        {"x\xC3", 1, 2, "not UTF-8"},          // cut short
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.utf8);
        try {
            postedLines(c.utf8);
            ADD_FAILURE() << "taken";
        } catch (const PostedTextError& e) {
            EXPECT_EQ(e.line(), c.line);
            EXPECT_EQ(e.column(), c.column);
            EXPECT_NE(e.reason().find(c.reason), std::string::npos) << e.reason();
        }
    }
}

// Text pasted from a web page or a word processor: each typographic character that CP437 lacks
// becomes its plain stand-in and is counted; what CP437 has stays as its byte; what has no
// stand-in is refused as before.
TEST(PostedText, PastedTypographyGetsPlainStandIns) {
    const struct {
        const char* what;
        std::string utf8;
        std::string cp437;
        int replaced;
    } cases[] = {
        {"em and en dash", "a \u2014 b \u2013 c", "a - b - c", 2},
        {"single quotes", "\u2018it\u2019s\u2019", "'it's'", 3},
        {"double quotes", "\u201Cquoted\u201D \u201Elow\u201C", "\"quoted\" \"low\"", 4},
        {"ellipsis", "wait\u2026", "wait...", 1},
        {"bullet: the PC's bullet, never byte 7", "\u2022 one", "\xF9 one", 1},
        {"primes", "5\u2032 11\u2033", "5' 11\"", 2},
        {"euro", "10 \u20AC", "10 EUR", 1},
        {"minus, hyphen, figure dash", "\u22125 \u2010 \u2012", "-5 - -", 3},
        {"wide and thin spaces", "a\u2003b\u2009c", "a b c", 2},
        {"narrow no-break space", "10\u202F000", "10\xFF" "000", 1},
        {"soft hyphen and zero-width space show nothing", "co\u00ADop\u200Bera", "coopera", 2},
        {"signs", "\u2122 \u00A9 \u00AE", "(TM) (C) (R)", 3},
        {"what CP437 has stays: no-break space, the PC's bullet, letters",
         "\u00A0\u2219\u00E9\u00BD\u00AB\u00BB", "\xFF\xF9\x82\xAB\xAE\xAF", 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        auto posted = postedLines(c.utf8, StandIns::replace);
        EXPECT_EQ(posted.lines, Lines{c.cp437});
        EXPECT_EQ(posted.replaced, c.replaced);
        if (c.replaced > 0) EXPECT_THROW(postedLines(c.utf8, StandIns::refuse), PostedTextError);
        else EXPECT_EQ(postedLines(c.utf8, StandIns::refuse).lines, Lines{c.cp437});
    }
}

TEST(PostedText, WhatHasNoStandInIsRefusedAtItsColumn) {
    // After stand-ins that take more bytes than they replace, the column is still the character's.
    try {
        postedLines("\u2026\u2026 \U0001F600", StandIns::replace);
        ADD_FAILURE() << "the emoji was taken";
    } catch (const PostedTextError& e) {
        EXPECT_EQ(e.line(), 1);
        EXPECT_EQ(e.column(), 4);
        EXPECT_NE(e.reason().find("U+1F600"), std::string::npos) << e.reason();
    }
}

TEST(PostedText, NoStandInHoldsAControlByteOrStandsForACharacterCp437Has) {
    for (char32_t ch = 0x80; ch < 0x10000; ++ch) {
        auto standIn = cp437StandIn(ch);
        if (!standIn) continue;
        SCOPED_TRACE(static_cast<unsigned>(ch));
        EXPECT_FALSE(unicodeToCp437(ch).has_value());
        for (unsigned char b : *standIn) EXPECT_TRUE(b >= 32 && b != 127) << static_cast<int>(b);
    }
}

// A body as the editor saved it (a rescue copy): taken byte for byte, CR LF line ends, an LF
// alone made CR LF; bytes the editor never saves are refused at their place.
TEST(PostedText, ASavedBodyIsTakenByteForByte) {
    const struct {
        std::string bytes, body;
    } cases[] = {
        {"Hello\r\nWorld \r\n", "Hello\r\nWorld \r\n"},
        {"Hello\nWorld \n", "Hello\r\nWorld \r\n"},
        {"Caf\x82 \xB0\xFF\r\n\nlast", "Caf\x82 \xB0\xFF\r\n\r\nlast"},
        {"a\tb\r\n", "a\tb\r\n"},
    };
    for (const auto& c : cases) EXPECT_EQ(savedBody(c.bytes), c.body);

    const struct {
        std::string bytes;
        int line, column;
    } refused[] = {{"ok\r\nan \x1b[2J escape", 2, 4}, {"lone\rCR", 1, 5}, {"\x07", 1, 1}, {"end\x1a", 1, 4}};
    for (const auto& c : refused) {
        SCOPED_TRACE(c.bytes);
        try {
            savedBody(c.bytes);
            ADD_FAILURE() << "taken";
        } catch (const PostedTextError& e) {
            EXPECT_EQ(e.line(), c.line);
            EXPECT_EQ(e.column(), c.column);
        }
    }
}

TEST(PostedText, BlankLinesAreNoText) {
    EXPECT_TRUE(isBlank({}));
    EXPECT_TRUE(isBlank({"", " \t ", ""}));
    EXPECT_FALSE(isBlank({"", " .", ""}));
}

// Worked out by hand from the editor's typing at margin 70: a character typed at text column 71
// or later breaks the line at its last blank before it.
TEST(PostedText, TypedAsTheEditorTakesIt) {
    const std::string x72 = std::string(72, 'x');
    const struct {
        const char* what;
        Lines lines;
        std::string saved;
    } cases[] = {
        {"the starting blank ends the last line", {"Hello", "World"}, "Hello\r\nWorld \r\n"},
        {"an empty last line", {"Hello", ""}, "Hello\r\n \r\n"},
        {"tabs to the next multiple of 8", {"a\tb\t\tc", "\tx", "1234567\ty"},
         "a       b               c\r\n        x\r\n1234567 y \r\n"},
        {"71 characters fit", {std::string(71, 'a')}, std::string(71, 'a') + " \r\n"},
        {"a long line breaks at its last blank before the margin", {repeated("abcdefghi ", 8)},
         repeated("abcdefghi ", 6) + "abcdefghi\r\nabcdefghi  \r\n"},
        {"a line breaks again and again", {repeated("abcdefghi ", 15) + "end"},
         repeated("abcdefghi ", 6) + "abcdefghi\r\n" + repeated("abcdefghi ", 6) + "abcdefghi\r\nabcdefghi end \r\n"},
        {"a blank typed past the margin ends the line there", {std::string(71, 'a') + "  b"},
         std::string(71, 'a') + "\r\n b \r\n"},
        {"a first blank leaves an empty first line", {" " + std::string(71, 'x')}, "\r\n" + std::string(71, 'x') + " \r\n"},
        {"a tab across the margin", {std::string(70, 'a') + "\tb"}, std::string(70, 'a') + " \r\nb \r\n"},
        // The 72nd character of a word is typed past the margin with no blank before it: the word
        // so far keeps its line (and the starting blank), what follows goes on a new line.
        {"a word longer than the margin", {"ab " + std::string(80, 'x') + " cd"},
         "ab\r\n" + x72 + " \r\n" + std::string(8, 'x') + " cd\r\n"},
        {"a long word alone", {x72, "next"}, x72 + " \r\n\r\nnext\r\n"},
        {"a word of 71 characters fits", {std::string(71, 'x') + " next"}, std::string(71, 'x') + "\r\nnext \r\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(typedBody(c.lines, 70), c.saved);
    }
}

// With pipe codes the margin counts what callers see: a code takes no column, whatever it is.
TEST(PostedText, PipeCodesTakeNoColumnsWhenTyped) {
    const std::string a71 = std::string(71, 'a');
    const struct {
        const char* what;
        Lines lines;
        std::string saved;
    } cases[] = {
        {"71 characters and codes fit", {"|04" + a71 + "|15"}, "|04" + a71 + "|15 \r\n"},
        {"codes between the words are not counted", {"|12" + repeated("abcdefghi|01 ", 8) + "x"},
         "|12" + repeated("abcdefghi|01 ", 6) + "abcdefghi|01\r\nabcdefghi|01 x \r\n"},
        {"a code moves with its word", {std::string(68, 'a') + " |14bcde"}, std::string(68, 'a') + "\r\n|14bcde \r\n"},
        {"a tab stop in the columns callers see", {"|04ab\tc"}, "|04ab      c \r\n"},
        {"what is not a code counts", {std::string(68, 'a') + "|24"}, std::string(68, 'a') + "|24 \r\n"},
        {"a bar and one digit count", {std::string(69, 'a') + "|4 b"}, std::string(69, 'a') + "|4\r\nb \r\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(typedBody(c.lines, 70, true), c.saved);
    }
    // Without them the same codes are text that takes its columns.
    EXPECT_EQ(typedBody({"|04" + a71}, 70), "|04" + std::string(69, 'a') + " \r\naa\r\n");
}

}  // namespace
}  // namespace dezidu
