// Numbers and text fields taken from text.
#include "platform/machine/text_fields.hpp"

#include <gtest/gtest.h>

namespace dezidu::testing {
namespace {

// The longest beginning that forms a number counts and the rest is ignored: "1e+" gives 1 because
// an exponent without digits is left out. Leading blanks are skipped, and text without a number
// gives 0.
TEST(NumberAtStart, TakesTheNumberAtTheStartOfTheText) {
    const struct {
        const char* text;
        double value;
    } cases[] = {
        {"7.9", 7.9},   {" 7", 7},       {"   7", 7},     {"-3", -3},    {"+4", 4},     {"abc", 0},
        {"", 0},        {"   ", 0},      {"15.5", 15.5}, {"1e2", 100},  {"1E2", 100},  {"2.5e-1", 0.25},
        {"12abc", 12},  {"12,5", 12},    {".5", 0.5},    {"-.5", -0.5}, {"-", 0},      {".", 0},
        {"1e", 1},      {"1e+", 1},      {"3.", 3},      {"007", 7},    {"8 ", 8},     {"x7", 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_DOUBLE_EQ(numberAtStart(c.text), c.value);
    }
}

// Only exact halves go to the even neighbour: 6.5 gives 6 and 7.5 gives 8, while 2.4999 is simply
// nearer to 2.
TEST(RoundToWhole, RoundsToTheNearestAndHalvesToEven) {
    const struct {
        double value;
        long long whole;
    } cases[] = {
        {7.9, 8}, {7.5, 8}, {6.5, 6}, {0.5, 0}, {1.5, 2}, {2.5, 2}, {15.5, 16}, {2.4999, 2},
        {-2.5, -2}, {-3.5, -4}, {-0.4, 0}, {-7.9, -8}, {0, 0}, {12, 12},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.value);
        EXPECT_EQ(roundToWhole(c.value), c.whole);
    }
}

// Tabs are skipped as well as blanks. A quote is not part of a number, so a quoted 7 gives 0, and
// so does an empty field before a comma.
TEST(NumberField, SkipsBlanksAndTabsAndTakesTheNumberBeforeAComma) {
    const struct {
        const char* line;
        double value;
    } cases[] = {
        {"7.9", 7.9}, {" 7", 7},    {"\t\t 7", 7},  {" \t-3", -3}, {"abc", 0},    {"", 0},
        {"15.5", 15.5}, {"1e2", 100}, {"12,34", 12}, {",5", 0},     {"\"7\"", 0}, {"\t", 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line);
        EXPECT_DOUBLE_EQ(numberField(c.line), c.value);
    }
}

// Quotes count only when they open the field: they then protect commas, and what follows the
// closing quote is dropped. Without a closing quote the rest of the line is taken. Leading blanks
// go, trailing ones stay.
TEST(TextField, TakesAQuotedTextOrTheTextBeforeAComma) {
    const struct {
        const char* line;
        const char* field;
    } cases[] = {
        {"\"Meeting, Friday\"", "Meeting, Friday"},
        {"Meeting, Friday", "Meeting"},
        {"  Meeting, Friday", "Meeting"},
        {"\t\t Hello", "Hello"},
        {" \t\"quoted\" and more", "quoted"},
        {"\"no closing quote, at all", "no closing quote, at all"},
        {"\"\"", ""},
        {"", ""},
        {"   ", ""},
        {",after", ""},
        {"trailing  ", "trailing  "},
        {"in \"the\" middle", "in \"the\" middle"},
        {"7.9", "7.9"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line);
        EXPECT_EQ(textField(c.line), c.field);
    }
}

}  // namespace
}  // namespace dezidu::testing
