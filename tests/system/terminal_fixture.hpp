// What the real-terminal tests share: a temporary folder to run the program in, its screen images,
// and the menu as the terminal must show it.
#pragma once

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>

#include "support/test_machine.hpp"
#include "system/tmux_harness.hpp"

namespace dezidu::testing {

// One cell of a screen image file: the CP437 character and the PC attribute.
struct ImageCell {
    std::uint8_t ch = ' ';
    std::uint8_t attr = 0;
};
using ScreenImage = std::array<ImageCell, 2000>;

// The cells of a full-screen image file (a 7-byte header, then 4,000 bytes from offset 0).
ScreenImage readScreenImage(const std::filesystem::path& file);
std::filesystem::path builtScreenImage(const char* name);  // data1.dat or data2.dat of this build

// The UTF-8 glyph of a CP437 byte.
std::string glyphOf(std::uint8_t ch);

// The terminal colour (0-7 ANSI order, 8-15 bright) that shows a PC colour 0-15. The PC counts
// black, blue, green, cyan, red, magenta, brown, light grey; ANSI counts black, red, green,
// yellow, blue, magenta, cyan, white.
int terminalColour(int pcColour);

// The glyphs of one row (1-25), blanks included.
std::string rowText(const StyledScreen& screen, int row);

// True for a cell that shows no glyph: a user sees only its background (and whether it is
// reversed), never its foreground, bold or blink. Byte 255 of the PC is such a blank too.
bool isBlank(const TerminalCell& cell);

// True for a glyph a terminal shows from its own line-drawing set (where UTF-8 is not in use).
bool isLineDrawingGlyph(const std::string& glyph);

struct MenuItem {
    const char* text;
    int row;
    int col;
};
inline constexpr MenuItem kMenuItems[] = {
    {"   Edit Configuration   ", 8, 28},
    {"  Add New News Bulletin  ", 10, 28},
    {"      Exit to DOS       ", 14, 28},
};
inline constexpr std::uint8_t kSelectedAttr = 0x4E;  // yellow on red
inline constexpr std::uint8_t kNormalAttr = 0x1E;    // yellow on blue

// True when every cell of the item shows its text in the colours of `attr` (16-colour terminal).
bool itemShownIn(const StyledScreen& screen, const MenuItem& item, std::uint8_t attr);
// True when item `selected` (1-3) is drawn as selected and the other two as normal.
bool menuSelectionIs(const StyledScreen& screen, int selected);

class TerminalTest : public ::testing::Test {
protected:
    void SetUp() override;

    // Copies the program's screen images into the folder (either may be left out).
    void installScreenImages(bool startup = true, bool menu = true);
    // A filled-in settings file whose news files lie in the folder.
    void writeSettings();

    std::unique_ptr<TmuxSession> start(std::string term = "tmux-256color", std::string locale = "C.UTF-8");
    // Waits for the start-up screen, presses `key` and waits until the whole menu is drawn; false if
    // either did not come.
    bool reachMenu(TmuxSession& session, std::string_view key = " ");

    TemporaryFolder folder;
};

}  // namespace dezidu::testing
