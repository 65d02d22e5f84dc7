// The screen images the build draws, and the tool that draws them from their readable sources.
#include <algorithm>

#include "platform/machine/cp437.hpp"
#include "system/terminal_fixture.hpp"

namespace dezidu::testing {
namespace {

const std::string kTool = DEZIDU_BINARY_DIR "/make_screen_image";

// `row` counts from 1, as on the screen, while the image is one run of 80 cells a row from index
// 0. The result is UTF-8, so a position in it equals a column only while the characters before it
// are ASCII.
std::string rowText(const ScreenImage& image, int row) {
    std::string text;
    for (int col = 1; col <= 80; ++col) text += static_cast<char>(image[(row - 1) * 80 + col - 1].ch);
    return cp437ToUtf8(text);
}

// A file shorter than seven bytes gives a shorter string, so the comparison fails instead of
// throwing.
std::string header(const std::filesystem::path& file) { return readFile(file).substr(0, 7); }

TEST(ScreenImages, TheMenuScreenShowsTheThreeItemsInYellowOnBlue) {
    auto file = builtScreenImage("data2.dat");
    // The length 7 is given because the literal holds zero bytes, and without it the string would
    // end at the first one. The last two bytes are the size, low byte first: 0x0FA0 is 4,000, or
    // 25 rows of 80 cells at two bytes each.
    EXPECT_EQ(header(file), std::string("\xFD\x00\xB8\x00\x00\xA0\x0F", 7));  // offset 0, 4,000 bytes
    auto image = readScreenImage(file);
    for (const auto& item : kMenuItems) {
        SCOPED_TRACE(item.text);
        // All three items have the normal colours in the file; the selected one gets its own only
        // when the program runs.
        for (std::size_t i = 0; item.text[i]; ++i) {
            auto cell = image[(item.row - 1) * 80 + item.col - 1 + i];
            EXPECT_EQ(cell.ch, static_cast<std::uint8_t>(item.text[i])) << "column " << item.col + i;
            EXPECT_EQ(cell.attr, kNormalAttr) << "column " << item.col + i;
        }
    }
    // The title leaves column 26 to the program's "1", in the same light cyan on blue around it.
    EXPECT_EQ(rowText(image, 1).substr(18, 10), "Dezidu  .0");
    for (int col = 19; col <= 28; ++col) EXPECT_EQ(image[col - 1].attr, 0x1B) << "column " << col;
}

TEST(ScreenImages, TheStartupScreenSaysWhatDeziduDoesAndAsksForAKey) {
    auto file = builtScreenImage("data1.dat");
    EXPECT_EQ(header(file), std::string("\xFD\x00\xB8\x00\x00\xA0\x0F", 7));
    auto image = readScreenImage(file);
    std::string text;
    // The line end after each row keeps a phrase from matching across two rows, so each must stand
    // whole in one.
    for (int row = 1; row <= 25; ++row) text += rowText(image, row) + "\n";
    for (const char* words : {"news bulletin", "ANSI", "plain text", "Press any key to continue"})
        EXPECT_NE(text.find(words), std::string::npos) << words;
}

class ScreenImageTool : public ::testing::Test {
protected:
    CommandResult draw(const std::string& source) {
        writeFile(folder.path() / "screen.txt", source);
        return runCommand({kTool, (folder.path() / "screen.txt").string(), (folder.path() / "screen.dat").string()});
    }
    // An empty `row` gives empty lines, which count as screen rows too.
    static std::string rows(int count, const std::string& row) {
        std::string text;
        for (int i = 0; i < count; ++i) text += row + "\n";
        return text;
    }
    TemporaryFolder folder;
};

TEST_F(ScreenImageTool, DrawsEveryCellFromTheRowsAndTheColourLetters) {
    // Both sections come to 25 rows: 1 + 23 + 1 for the screen and 1 + 24 for the colours.
    auto result = draw("A comment before the first section.\n"
                       "[legend]\n"
                       "# letter, attribute, words\n"
                       "a 1E yellow on blue\n"
                       "b 4F white on red\n"
                       "\n"
                       "[screen]\n"
                       "\u2554\u2550A\u263A\u2591\r\n" +  // CRLF lines are taken too
                       rows(23, "") + std::string(80, 'x') + "\n"
                       "[colours]\n"
                       "ab\n" + rows(24, "a"));
    ASSERT_EQ(result.status, 0) << result.err;
    auto bytes = readFile(folder.path() / "screen.dat");
    ASSERT_EQ(bytes.size(), 4007u);
    EXPECT_EQ(bytes.substr(0, 7), std::string("\xFD\x00\xB8\x00\x00\xA0\x0F", 7));
    auto image = readScreenImage(folder.path() / "screen.dat");
    // Row 1: the glyphs as their CP437 bytes (the smiley is byte 1); a short colour row goes on
    // with its last letter, a short screen row with blanks.
    const ImageCell first[] = {{201, 0x1E}, {205, 0x4F}, {'A', 0x4F}, {1, 0x4F}, {176, 0x4F}, {' ', 0x4F}};
    for (int col = 0; col < 6; ++col) {
        EXPECT_EQ(image[col].ch, first[col].ch) << "column " << col + 1;
        EXPECT_EQ(image[col].attr, first[col].attr) << "column " << col + 1;
    }
    // The letter b of row 1 lasts to column 80, but index 80 is the first cell of row 2, where the
    // colour is that of its own row's a again.
    EXPECT_EQ(image[79].ch, ' ');
    EXPECT_EQ(image[79].attr, 0x4F);
    EXPECT_EQ(image[80].ch, ' ');
    EXPECT_EQ(image[80].attr, 0x1E);
    // Row 25 starts at index 24 * 80 = 1920. Its 80 characters fill the width exactly, which is
    // still allowed; 81 are refused in the next test.
    EXPECT_TRUE(std::all_of(image.begin() + 24 * 80, image.end(), [](ImageCell c) { return c.ch == 'x' && c.attr == 0x1E; }));
}

TEST_F(ScreenImageTool, RefusesAFaultySourceAndWritesNothing) {
    const std::string legend = "[legend]\na 1E\n";
    const std::string colours = "[colours]\n" + rows(25, "a");
    const struct {
        const char* fault;
        std::string source;
        const char* says;
    } cases[] = {
        {"letter not in the legend", legend + "[screen]\n" + rows(25, "x") + "[colours]\n" + rows(3, "a") + "az\n" + rows(21, "a"),
         "line 33"},
        {"character the PC cannot show", legend + "[screen]\n\u20AC\n" + rows(24, "") + colours, "line 4"},
        {"row wider than 80", legend + "[screen]\n" + std::string(81, 'x') + "\n" + rows(24, "") + colours, "line 4"},
        {"too few rows", legend + "[screen]\n" + rows(24, "x") + colours, "fewer than 25 rows"},
        {"too many rows", legend + "[screen]\n" + rows(26, "x") + colours, "more than 25 rows"},
        {"bad attribute", "[legend]\na 1G\n[screen]\n" + rows(25, "") + colours, "line 2"},
        {"no legend", "[screen]\n" + rows(25, "") + colours, "[legend]"},
        {"not UTF-8", legend + "[screen]\n\xC9\xCD\n" + rows(24, "") + colours, "line 4"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.fault);
        // The cases share one folder, so an image left by an earlier case would make the last
        // check fail for the wrong one. Removing a file that is not there is no error.
        std::filesystem::remove(folder.path() / "screen.dat");
        auto result = draw(c.source);
        EXPECT_EQ(result.status, 1);
        EXPECT_NE(result.err.find(c.says), std::string::npos) << result.err;
        EXPECT_FALSE(fileExists(folder.path() / "screen.dat"));
    }
}

}  // namespace
}  // namespace dezidu::testing
