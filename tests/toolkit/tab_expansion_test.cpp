// Tabs to the next multiple of 8, line ends rebuilt as CR LF, LFs dropped.
#include <gtest/gtest.h>

#include "toolkit/tab_expansion.hpp"

namespace dezidu {
namespace {

TEST(ExpandTabs, Cases) {
    const struct {
        std::string in, out;
    } cases[] = {
        {"a\tb", "a       b\r\n"},
        {"12345678\tx\r\n", "12345678        x\r\n"},
        {"\tx\r\n", "        x\r\n"},
        {"a\t\tb\r\n", "a               b\r\n"},
        {"1234567\tx\r\n", "1234567 x\r\n"},
        {"ab\r\n\r\ncd\r\n", "ab\r\n\r\ncd\r\n"},
        {"one\rtwo\r\nthree", "one\r\ntwo\r\nthree\r\n"},
        {"a\nb\n\tc\n", "ab      c\r\n"},
        {"x\ty\r\n", "x       y\r\n"},
        {"", ""},
        {"\r", "\r\n"},
        {"\n\n", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.in);
        auto text = c.in;
        ExpandTabs(text);
        EXPECT_EQ(text, c.out);
    }
}

}  // namespace
}  // namespace dezidu
