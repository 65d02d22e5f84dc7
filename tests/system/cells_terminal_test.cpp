// Every character and every attribute of the PC screen, as a real terminal shows them: start-up
// screens made of all 256 bytes and all 256 attributes.
#include "platform/machine/cp437.hpp"
#include "system/terminal_fixture.hpp"

namespace dezidu::testing {
namespace {

using CellsTerminal = TerminalTest;

// A full-screen image whose first 256 cells hold `cell(i)` for i = 0..255; the rest blank, in
// white on blue, with a line that the test can wait for on row 25.
std::string imageOf(ImageCell (*cell)(int)) {
    std::string bytes("\xFD\x00\xB8\x00\x00\xA0\x0F", 7);
    const std::string ready = "All cells drawn";
    for (int i = 0; i < 2000; ++i) {
        ImageCell c{' ', 0x1F};
        if (i < 256) c = cell(i);
        if (i >= 24 * 80 && i - 24 * 80 < static_cast<int>(ready.size())) c.ch = static_cast<std::uint8_t>(ready[i - 24 * 80]);
        bytes += static_cast<char>(c.ch);
        bytes += static_cast<char>(c.attr);
    }
    return bytes;
}

ImageCell everyByte(int i) { return {static_cast<std::uint8_t>(i), 0x1F}; }
ImageCell everyAttribute(int i) { return {'#', static_cast<std::uint8_t>(i)}; }

const TerminalCell& cellAt(const StyledScreen& screen, int i) { return screen[i / 80][i % 80]; }

TEST_F(CellsTerminal, EveryByteShowsItsPcGlyphInAUtf8Locale) {
    writeFile(folder.path() / "data1.dat", imageOf(everyByte));
    auto session = start();
    ASSERT_TRUE(session->waitFor("All cells drawn")) << session->dump();
    auto shown = session->styledScreen();
    for (int i = 0; i < 256; ++i) {
        // Bytes 0 and 255 show as blanks; bytes 1-31 and 127 as the PC's symbols, never as controls.
        if (i == 0 || i == 255) {
            EXPECT_TRUE(isBlank(cellAt(shown, i))) << "byte " << i << ": " << cellAt(shown, i).glyph;
        } else {
            EXPECT_EQ(cellAt(shown, i).glyph, glyphOf(static_cast<std::uint8_t>(i))) << "byte " << i;
        }
    }
    EXPECT_EQ(cellAt(shown, 1).glyph, "\u263A");
    EXPECT_EQ(cellAt(shown, 27).glyph, "\u2190");
    EXPECT_EQ(cellAt(shown, 127).glyph, "\u2302");
    EXPECT_EQ(cellAt(shown, 201).glyph, "\u2554");
    // Nothing was taken as a control: the rest of the screen is where it belongs.
    EXPECT_EQ(session->screen()[24], "All cells drawn");
}

TEST_F(CellsTerminal, EveryByteShowsAsAPlainCharacterInACLocale) {
    writeFile(folder.path() / "data1.dat", imageOf(everyByte));
    auto session = start("tmux-256color", "C");
    ASSERT_TRUE(session->waitFor("All cells drawn")) << session->dump();
    auto shown = session->styledScreen();
    for (int i = 0; i < 256; ++i) {
        const auto& glyph = cellAt(shown, i).glyph;
        bool ascii = glyph.size() == 1 && glyph[0] >= 32 && glyph[0] < 127;
        EXPECT_TRUE(ascii || isLineDrawingGlyph(glyph)) << "byte " << i << ": " << glyph;
        if (i >= 32 && i < 127) {
            EXPECT_EQ(glyph, std::string(1, static_cast<char>(i))) << "byte " << i;
        }
    }
    EXPECT_EQ(session->screen()[24], "All cells drawn");
}

TEST_F(CellsTerminal, EveryAttributeShowsItsColoursAndBlinkOnA256ColourTerminal) {
    writeFile(folder.path() / "data1.dat", imageOf(everyAttribute));
    auto session = start();
    ASSERT_TRUE(session->waitFor("All cells drawn")) << session->dump();
    auto shown = session->styledScreen();
    for (int attr = 0; attr < 256; ++attr) {
        const auto& cell = cellAt(shown, attr);
        SCOPED_TRACE("attribute " + std::to_string(attr));
        EXPECT_EQ(cell.glyph, "#");
        EXPECT_EQ(cell.fg, terminalColour(attr & 15));
        EXPECT_EQ(cell.bg, terminalColour((attr >> 4) & 7));
        EXPECT_EQ(cell.blink, (attr & 0x80) != 0);
        EXPECT_FALSE(cell.reverse);
    }
}

TEST_F(CellsTerminal, EveryAttributeOnAnEightColourTerminalUsesBoldForTheBrightColours) {
    writeFile(folder.path() / "data1.dat", imageOf(everyAttribute));
    auto session = start("screen");
    ASSERT_TRUE(session->waitFor("All cells drawn")) << session->dump();
    auto shown = session->styledScreen();
    for (int attr = 0; attr < 256; ++attr) {
        const auto& cell = cellAt(shown, attr);
        SCOPED_TRACE("attribute " + std::to_string(attr));
        EXPECT_EQ(cell.fg, terminalColour(attr & 7));
        EXPECT_EQ(cell.bg, terminalColour((attr >> 4) & 7));
        EXPECT_EQ(cell.bold, (attr & 8) != 0);
        EXPECT_EQ(cell.blink, (attr & 0x80) != 0);
    }
}

}  // namespace
}  // namespace dezidu::testing
