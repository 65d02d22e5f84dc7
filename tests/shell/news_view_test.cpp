// `dezidu view` on the headless terminal: the rows shown are the interpreter's cells, the status
// line says which, the keys page through the file, and what fails is told before the screen.
#include "shell/news_viewer.hpp"

#include <gtest/gtest.h>

#include <sstream>

#include "platform/machine/key_codes.hpp"
#include "publish/ansi_screen.hpp"
#include "publish/published_news.hpp"
#include "shell/view_command.hpp"
#include "support/test_machine.hpp"

namespace dezidu::testing {
namespace {

// 100 lines in turning colours: 101 rows with the cursor's empty last one.
std::string hundredLines() {
    std::string file;
    for (int line = 1; line <= 100; ++line)
        file += "\x1b[0;3" + std::to_string(line % 8) + ";4" + std::to_string((line / 8) % 8) + "mline " + std::to_string(line) + "\r\n";
    return file;
}

class NewsViewTest : public MachineTest {
protected:
    NewsView load(ViewOptions options = {}) { return loadNewsView(machine.files, options); }

    // Shows the view, plays `keys` and stops at the next wait; the last frame is then on the terminal.
    void viewUntilWaiting(const NewsView& view, std::string_view keys) {
        terminal.type(keys);
        EXPECT_THROW(runNewsViewer(machine, view), ScriptExhausted);
    }

    // Rows 1-24 of the last frame hold the picture's rows from `top` + 1, cell by cell.
    void expectRowsFrom(const AnsiPicture& picture, int top) {
        for (int row = 1; row <= kViewRows; ++row)
            for (int col = 1; col <= kScreenCols; ++col) {
                Cell expected = top + row <= picture.rows ? picture.cell(top + row, col) : Cell{' ', 0x07};
                ASSERT_EQ(terminal.screen().cell(row, col), expected) << "row " << row << ", column " << col;
            }
    }

    std::string statusLine() const { return terminal.screen().rowText(25); }
};

TEST_F(NewsViewTest, TheAnsiNewsFileOfTheSettingsShowsAsTheInterpreterDrawsIt) {
    publishThreeBulletins(machine.files);
    auto view = load();
    EXPECT_EQ(view.name, "NEWS.ANS");
    auto picture = drawAnsi(readFile("NEWS.ANS"));
    ASSERT_EQ(view.picture.rows, 32);
    viewUntilWaiting(view, "");
    expectRowsFrom(picture, 0);
    EXPECT_EQ(statusLine(), " NEWS.ANS" + std::string(13, ' ') + "rows 1-24 of 32  Up Down PgUp PgDn Home End  Esc/q: leave ");
    for (int col = 1; col <= kScreenCols; ++col) EXPECT_EQ(terminal.screen().cell(25, col).attr, 0x70);
    EXPECT_FALSE(terminal.cursor().visible);
    // The bulletins' colours: the yellow footer of the newest one, the light red divider of the oldest.
    EXPECT_EQ(terminal.row(10), "Posted with Dezidu");
    EXPECT_EQ(terminal.screen().cell(10, 1).attr, 0x0E);
}

TEST_F(NewsViewTest, KeysPageThroughTheFile) {
    writeFile("news.ans", hundredLines());
    auto view = load({.file = "news.ans"});
    ASSERT_EQ(view.picture.rows, 101);
    const struct {
        std::string keys;
        int top;
    } cases[] = {
        {"", 0},
        {"<Down>", 1},
        {"<Down><Down><Up>", 1},
        {"<Up>", 0},
        {"<PgDn>", 23},
        {" ", 23},
        {"<PgDn><PgDn><PgUp>", 23},
        {"<PgDn><PgDn><PgDn><PgDn>", 77},  // no further than the last page
        {"<End>", 77},
        {"<End><Down>", 77},
        {"<End><PgUp>", 54},
        {"<End><Home>", 0},
        {"<PgUp>", 0},
        {"x<F1>", 0},  // other keys do nothing
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.keys);
        viewUntilWaiting(view, c.keys);
        expectRowsFrom(view.picture, c.top);
        EXPECT_NE(statusLine().find("rows " + std::to_string(c.top + 1) + "-" + std::to_string(c.top + 24) + " of 101"),
                  std::string::npos)
            << statusLine();
    }
}

TEST_F(NewsViewTest, EscOrQLeaves) {
    writeFile("news.ans", hundredLines());
    auto view = load({.file = "news.ans"});
    for (const char* keys : {"<Esc>x", "<PgDn>qx", "Qx"}) {
        SCOPED_TRACE(keys);
        terminal.type(keys);
        runNewsViewer(machine, view);
        EXPECT_EQ(terminal.keysLeft(), 1u);  // the x after the key that left
        terminal.type("q");
        runNewsViewer(machine, view);  // takes the x (which does nothing) and leaves on q
        EXPECT_EQ(terminal.keysLeft(), 0u);
    }
}

TEST_F(NewsViewTest, AShortFileAndAnEmptyOne) {
    writeFile("short.ans", "\x1b[1;33mone\r\ntwo\r\nthree");
    auto view = load({.file = "short.ans"});
    viewUntilWaiting(view, "<PgDn><End>");
    expectRowsFrom(view.picture, 0);
    EXPECT_EQ(terminal.row(1), "one");
    EXPECT_NE(statusLine().find("rows 1-3 of 3"), std::string::npos) << statusLine();
    writeFile("empty.ans", "");
    viewUntilWaiting(load({.file = "empty.ans"}), "<Down>");
    EXPECT_EQ(terminal.row(1), "");
    EXPECT_NE(statusLine().find(" empty  "), std::string::npos) << statusLine();
}

TEST_F(NewsViewTest, AFileNamedInTheShellShowsItsNameInPcCharacters) {
    writeFile("caf\u00e9.ans", "news");
    viewUntilWaiting(load({.file = "caf\u00e9.ans"}), "");
    EXPECT_EQ(statusLine().substr(0, 10), " caf\x82.ans ");
}

TEST_F(NewsViewTest, PlainShowsThePlainFileAsATerminalWithoutAnsi) {
    publishThreeBulletins(machine.files);
    std::string plain = readFile("NEWS.TXT");
    plain.replace(plain.find("We are online."), 14, "\x1b[1mWe are online.");
    writeFile("NEWS.TXT", plain);
    auto view = load({.plain = true});
    EXPECT_EQ(view.name, "NEWS.TXT");
    viewUntilWaiting(view, "<End>");
    expectRowsFrom(drawAnsi(plain, {.sequences = false}), 8);
    EXPECT_EQ(terminal.row(24 - 8), "\u2190[1mWe are online.");  // ESC as its glyph, the rest as text
}

TEST_F(NewsViewTest, IceColoursShowBlinkAsABrightBackgroundWhileTheViewerRuns) {
    writeFile("art.ans", "\x1b[5;44mbright\x1b[0m");
    auto ice = load({.ice = true, .file = "art.ans"});
    viewUntilWaiting(ice, "");
    EXPECT_TRUE(terminal.frameBrightBackgrounds());
    EXPECT_EQ(terminal.screen().cell(1, 1).attr, 0x97);
    EXPECT_FALSE(terminal.brightBackgrounds());  // given back when the viewer ends
    auto blink = load({.file = "art.ans"});
    viewUntilWaiting(blink, "");
    EXPECT_FALSE(terminal.frameBrightBackgrounds());
    EXPECT_EQ(terminal.screen().cell(1, 1).attr, 0x97);
}

TEST_F(NewsViewTest, WhatFailsIsToldBeforeTheScreenIsTakenOver) {
    bool shown = false;
    auto show = [&shown](const NewsView&) {
        shown = true;
        return 0;
    };
    std::ostringstream out, err;
    EXPECT_EQ(viewFromCommandLine({}, out, err, show), 1);
    EXPECT_EQ(err.str(), "dezidu: view: dezidu.cfg: no settings file in this folder (error 53)\n");
    EXPECT_FALSE(fileExists("dezidu.cfg"));
    err.str("");
    EXPECT_EQ(viewFromCommandLine({"missing.ans"}, out, err, show), 1);
    EXPECT_EQ(err.str(), "dezidu: view: open missing.ans: No such file or directory (error 53)\n");
    EXPECT_FALSE(shown);

    const struct {
        std::vector<std::string> words;
        std::string message;
    } usage[] = {
        {{"--plian"}, "dezidu: view: unknown option --plian\n"},
        {{"a.ans", "b.ans"}, "dezidu: view: one FILE at most (b.ans)\n"},
        {{""}, "dezidu: view: an empty FILE\n"},
    };
    for (const auto& c : usage) {
        SCOPED_TRACE(c.message);
        std::ostringstream uout, uerr;
        EXPECT_EQ(viewFromCommandLine(c.words, uout, uerr, show), 2);
        EXPECT_EQ(uerr.str(), c.message + "usage: dezidu view [--plain] [--ice] [FILE]\n");
    }
    EXPECT_FALSE(shown);

    // Options after the file, and a file named like an option after "--".
    writeFile("-x.ans", "news");
    EXPECT_EQ(viewFromCommandLine({"--", "-x.ans"}, out, err, show), 0);
    EXPECT_TRUE(shown);
    std::string error;
    auto options = parseViewArguments({"news.ans", "--ice", "--plain"}, error);
    ASSERT_TRUE(options) << error;
    EXPECT_EQ(options->file, "news.ans");
    EXPECT_TRUE(options->ice && options->plain);
}

}  // namespace
}  // namespace dezidu::testing
