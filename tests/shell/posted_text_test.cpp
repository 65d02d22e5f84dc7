// A posted text: UTF-8 into CP437 lines, and the lines into what the editor saves for them typed in.
#include <gtest/gtest.h>

#include "shell/posted_text.hpp"

namespace dezidu {
namespace {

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

TEST(PostedText, BlankLinesAreNoText) {
    EXPECT_TRUE(isBlank({}));
    EXPECT_TRUE(isBlank({"", " \t ", ""}));
    EXPECT_FALSE(isBlank({"", " .", ""}));
}

std::string repeated(const std::string& unit, int times) {
    std::string text;
    for (int i = 0; i < times; ++i) text += unit;
    return text;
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

}  // namespace
}  // namespace dezidu
