// The rows a line of a news file takes on a caller's screen, which decide where a page ends.
#include "door/door_pages.hpp"

#include <gtest/gtest.h>

#include <string>

namespace dezidu::testing {
namespace {

TEST(DoorPages, TheRowsOfALineOnACallersScreen) {
    const struct {
        const char* what;
        std::string line;
        int rows;
    } cases[] = {
        {"empty", "\r\n", 1},
        {"79 columns", std::string(79, '=') + "\r\n", 1},
        {"80 columns move to a new row", std::string(80, 'x') + "\r\n", 2},
        {"161 columns", std::string(161, 'x') + "\r\n", 3},
        {"colours take no column", "\x1b[1;31m=\x1b[1;33m-" + std::string(77, '=') + "\x1b[0m\r\n", 1},
        {"a tab to column 73, then 8 more", "\t\t\t\t\t\t\t\t\t12345678\r\n", 2},
        {"a CR starts the row again", std::string(70, 'a') + "\r" + std::string(70, 'b') + "\r\n", 1},
        {"CP437 glyphs are one column each", std::string(79, '\xdb') + "\r\n", 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(rowsOfLine(c.line), c.rows);
    }
}

}  // namespace
}  // namespace dezidu::testing
