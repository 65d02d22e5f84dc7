// The start-up screen and the main menu in a real terminal: glyphs, colours, cursor and keys.
#include <thread>

#include "system/terminal_fixture.hpp"

namespace dezidu::testing {
namespace {

using MenuTerminal = TerminalTest;

// Compares the terminal with a screen image cell by cell, glyph and colours, after the changes
// the program makes itself; returns the first difference.
std::string differenceFromImage(const StyledScreen& shown, ScreenImage expected) {
    for (int row = 1; row <= 25; ++row)
        for (int col = 1; col <= 80; ++col) {
            auto cell = expected[(row - 1) * 80 + (col - 1)];
            const auto& got = shown[row - 1][col - 1];
            auto where = "row " + std::to_string(row) + " col " + std::to_string(col) + ": ";
            bool blank = cell.ch == 0 || cell.ch == ' ' || cell.ch == 255;
            if (blank ? !isBlank(got) : got.glyph != glyphOf(cell.ch))
                return where + "glyph \"" + got.glyph + "\", expected \"" + glyphOf(cell.ch) + "\"";
            int fg = terminalColour(cell.attr & 15), bg = terminalColour((cell.attr >> 4) & 7);
            // A blank shows its background alone.
            if ((!blank && got.fg != fg) || got.bg != bg)
                return where + "colours " + std::to_string(got.fg) + " on " + std::to_string(got.bg) + ", expected " +
                       std::to_string(fg) + " on " + std::to_string(bg);
            if (!blank && got.blink != ((cell.attr & 0x80) != 0)) return where + "blink differs";
        }
    return {};
}

// The menu as the program must show it: data2.dat, the "1" of the title, and `selected` in
// yellow on red.
ScreenImage expectedMenu(int selected) {
    auto image = readScreenImage(builtScreenImage("data2.dat"));
    image[25] = {'1', 0x1B};  // row 1, column 26: light cyan on blue
    const auto& item = kMenuItems[selected - 1];
    for (std::size_t i = 0; item.text[i]; ++i)
        image[(item.row - 1) * 80 + item.col - 1 + i] = {static_cast<std::uint8_t>(item.text[i]), kSelectedAttr};
    return image;
}

TEST_F(MenuTerminal, StartupScreenWaitsForAKeyAndTheKeyIsNotPassedToTheMenu) {
    installScreenImages();
    writeSettings();
    auto session = start();
    ASSERT_TRUE(session->waitFor("Press any key to continue")) << session->dump();
    EXPECT_EQ(session->windowSize(), "80x25");
    auto startup = readScreenImage(builtScreenImage("data1.dat"));
    EXPECT_EQ(differenceFromImage(session->styledScreen(), startup), "") << session->dump();

    // Nothing moves on without a key.
    std::this_thread::sleep_for(300ms);
    EXPECT_EQ(differenceFromImage(session->styledScreen(), startup), "") << session->dump();

    // Down on the start-up screen is only "a key": the menu starts on its first item.
    session->send("<Down>");
    ASSERT_TRUE(session->waitUntil([](const StyledScreen& s) { return menuSelectionIs(s, 1); })) << session->dump();
    EXPECT_EQ(differenceFromImage(session->styledScreen(), expectedMenu(1)), "") << session->dump();
}

TEST_F(MenuTerminal, MenuShowsTheImageGlyphsAndColoursInAUtf8Locale) {
    installScreenImages();
    writeSettings();
    auto session = start();
    ASSERT_TRUE(reachMenu(*session)) << session->dump();
    ASSERT_TRUE(session->waitUntil([](const StyledScreen& s) { return menuSelectionIs(s, 1); })) << session->dump();

    auto shown = session->styledScreen();
    EXPECT_EQ(differenceFromImage(shown, expectedMenu(1)), "") << session->dump();
    // The frame of the menu box, as the double-line glyphs.
    EXPECT_EQ(shown[3][21].glyph, "\u2554");
    EXPECT_EQ(shown[3][57].glyph, "\u2557");
    EXPECT_EQ(shown[15][21].glyph, "\u255A");
    EXPECT_EQ(shown[15][57].glyph, "\u255D");
    EXPECT_EQ(shown[4][21].glyph, "\u2551");
    EXPECT_EQ(shown[3][22].glyph, "\u2550");
    EXPECT_NE(session->screen()[0].find("Dezidu 1.0"), std::string::npos) << session->dump();
    // The cursor stands where the line end after the selected item left it.
    EXPECT_EQ(session->cursor(), std::make_pair(9, 1));
}

TEST_F(MenuTerminal, UpAndDownMoveTheSelectionRoundTheMenu) {
    installScreenImages();
    writeSettings();
    auto session = start();
    ASSERT_TRUE(reachMenu(*session)) << session->dump();

    const struct {
        const char* keys;
        int selected;
    } steps[] = {
        {"<Up>", 3}, {"<Up>", 2}, {"<Up>", 1}, {"<Down>", 2}, {"<Down>", 3}, {"<Down>", 1},
        // Keys the menu does not know change nothing: the next Down still goes to item 2.
        {"x<F1><Home><Tab><Down>", 2},
    };
    for (const auto& step : steps) {
        SCOPED_TRACE(step.keys);
        session->send(step.keys);
        int selected = step.selected;
        ASSERT_TRUE(session->waitUntil([selected](const StyledScreen& s) { return menuSelectionIs(s, selected); }))
            << session->dump();
    }
    EXPECT_EQ(differenceFromImage(session->styledScreen(), expectedMenu(2)), "") << session->dump();
}

TEST_F(MenuTerminal, EightColourTerminalShowsBrightColoursAsBold) {
    installScreenImages();
    writeSettings();
    auto session = start("screen");  // eight colours
    ASSERT_TRUE(reachMenu(*session)) << session->dump();
    auto itemIs = [](const StyledScreen& s, const MenuItem& item, int bg) {
        for (std::size_t i = 0; item.text[i]; ++i) {
            const auto& cell = s[item.row - 1][item.col - 1 + i];
            if (cell.glyph != std::string(1, item.text[i]) || cell.bg != bg) return false;
            if (!isBlank(cell) && (cell.fg != 3 || !cell.bold)) return false;
        }
        return true;
    };
    // Yellow is brown made bright; red is ANSI 1, blue ANSI 4.
    EXPECT_TRUE(session->waitUntil([&](const StyledScreen& s) {
        return itemIs(s, kMenuItems[0], 1) && itemIs(s, kMenuItems[1], 4) && itemIs(s, kMenuItems[2], 4);
    })) << session->screenWithColours();
    // Light grey stays light grey, not bold white: the menu text "Choose with".
    auto shown = session->styledScreen();
    EXPECT_EQ(shown[5][27].glyph, "C");
    EXPECT_EQ(shown[5][27].fg, 7);
    EXPECT_FALSE(shown[5][27].bold);
}

TEST_F(MenuTerminal, ATerminalWithoutColoursShowsTheSelectionReversed) {
    installScreenImages();
    writeSettings();
    auto session = start("vt220");
    ASSERT_TRUE(reachMenu(*session)) << session->dump();
    auto itemIs = [](const StyledScreen& s, const MenuItem& item, bool reversed) {
        for (std::size_t i = 0; item.text[i]; ++i) {
            const auto& cell = s[item.row - 1][item.col - 1 + i];
            if (cell.glyph != std::string(1, item.text[i]) || cell.reverse != reversed) return false;
            if (!isBlank(cell) && !cell.bold) return false;
        }
        return true;
    };
    auto selected = [&](int n) {
        return [&, n](const StyledScreen& s) {
            for (int item = 1; item <= 3; ++item)
                if (!itemIs(s, kMenuItems[item - 1], item == n)) return false;
            return true;
        };
    };
    EXPECT_TRUE(session->waitUntil(selected(1))) << session->screenWithColours();
    session->send("<Up>");
    EXPECT_TRUE(session->waitUntil(selected(3))) << session->screenWithColours();
}

TEST_F(MenuTerminal, MenuStaysReadableInACLocale) {
    installScreenImages();
    writeSettings();
    auto session = start("tmux-256color", "C");
    ASSERT_TRUE(reachMenu(*session)) << session->dump();
    ASSERT_TRUE(session->waitUntil([](const StyledScreen& s) { return menuSelectionIs(s, 1); })) << session->dump();

    auto rows = session->screen();
    EXPECT_NE(rows[0].find("Dezidu 1.0"), std::string::npos) << session->dump();
    auto shown = session->styledScreen();
    for (const auto& item : kMenuItems) {
        std::string text;
        for (std::size_t i = 0; item.text[i]; ++i) text += shown[item.row - 1][item.col - 1 + i].glyph;
        EXPECT_EQ(text, item.text);
    }
    // Every cell is plain ASCII or one of the terminal's own line-drawing characters: no byte of
    // the PC character set reaches a terminal that cannot show it.
    for (int row = 0; row < 25; ++row)
        for (int col = 0; col < 80; ++col) {
            const auto& glyph = shown[row][col].glyph;
            bool ascii = glyph.size() == 1 && glyph[0] >= 32 && glyph[0] < 127;
            EXPECT_TRUE(ascii || isLineDrawingGlyph(glyph)) << "row " << row + 1 << " col " << col + 1 << ": " << glyph;
        }
    // The frame is drawn with lines.
    for (auto [row, col] : {std::pair{4, 22}, {4, 58}, {16, 22}, {16, 58}, {5, 22}, {4, 30}}) {
        const auto& glyph = shown[row - 1][col - 1].glyph;
        EXPECT_TRUE(glyph.size() == 3 && glyph.compare(0, 2, "\xE2\x94") == 0) << "row " << row << " col " << col << ": " << glyph;
    }
}

}  // namespace
}  // namespace dezidu::testing
