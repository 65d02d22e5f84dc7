// `dezidu view` on the headless terminal: the rows shown are the interpreter's cells, the status
// line says which, the keys page through the file; from the command line, the file the arguments
// name is handed to the viewer, and a usage error or a file that fails is told before the screen.
#include "shell/news_viewer.hpp"

#include <gtest/gtest.h>
#include <unistd.h>

#include <functional>
#include <sstream>
#include <vector>

#include "platform/files/file_system.hpp"
#include "platform/files/spooled_bytes.hpp"
#include "platform/machine/key_codes.hpp"
#include "publish/readers/ansi_screen.hpp"
#include "publish/published_news.hpp"
#include "shell/command_line.hpp"
#include "shell/view_command.hpp"
#include "support/test_machine.hpp"

namespace dezidu::testing {
namespace {

// 100 lines in turning colours: 100 rows (the last line end opens none).
std::string hundredLines() {
    std::string file;
    for (int line = 1; line <= 100; ++line)
        file += "\x1b[0;3" + std::to_string(line % 8) + ";4" + std::to_string((line / 8) % 8) + "mline " + std::to_string(line) + "\r\n";
    return file;
}

// Every cell of the pages, row by row.
std::vector<Cell> cellsOf(AnsiPages& pages) {
    std::vector<Cell> cells;
    for (const auto& row : pages.rows(0, static_cast<int>(pages.rowCount()))) cells.insert(cells.end(), row.begin(), row.end());
    return cells;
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

    struct Outcome {
        int status;
        std::string out, err;
    };
    std::vector<NewsView> shown;  // what `dezidu view` handed to the terminal
    std::function<int(const NewsView&)> show = [this](const NewsView& view) {
        shown.push_back(view);
        return 7;
    };

    // `dezidu view WORDS...` as main() runs it, with `show` in place of the terminal.
    Outcome viewCommand(std::vector<std::string> words, const std::string& input = "") {
        words.insert(words.begin(), "view");
        std::istringstream in(input);
        std::ostringstream out, err;
        CommandContext context{systemFileSystem(), in, out, err};
        context.showNews = show;
        int status = runCommandLine(words, context);
        return {status, out.str(), err.str()};
    }
};

TEST_F(NewsViewTest, TheAnsiNewsFileOfTheSettingsShowsAsTheInterpreterDrawsIt) {
    publishThreeBulletins(machine.files);
    auto view = load();
    EXPECT_EQ(view.name, "NEWS.ANS");
    auto picture = drawAnsi(readFile("NEWS.ANS"));
    ASSERT_EQ(view.pages->rowCount(), 31);
    viewUntilWaiting(view, "");
    expectRowsFrom(picture, 0);
    EXPECT_EQ(statusLine(), " NEWS.ANS" + std::string(13, ' ') + "rows 1-24 of 31  Up Down PgUp PgDn Home End  Esc/q: leave ");
    for (int col = 1; col <= kScreenCols; ++col) EXPECT_EQ(terminal.screen().cell(25, col).attr, 0x70);
    EXPECT_FALSE(terminal.cursor().visible);
    // The bulletins' colours: the yellow footer of the newest one, the light red divider of the oldest.
    EXPECT_EQ(terminal.row(10), "Posted with Dezidu");
    EXPECT_EQ(terminal.screen().cell(10, 1).attr, 0x0E);
}

TEST_F(NewsViewTest, KeysPageThroughTheFile) {
    writeFile("news.ans", hundredLines());
    auto view = load({.file = "news.ans"});
    ASSERT_EQ(view.pages->rowCount(), 100);
    auto picture = drawAnsi(hundredLines());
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
        {"<PgDn><PgDn><PgDn><PgDn>", 76},  // no further than the last page
        {"<End>", 76},
        {"<End><Down>", 76},
        {"<End><PgUp>", 53},
        {"<End><Home>", 0},
        {"<PgUp>", 0},
        {"x<F1>", 0},  // other keys do nothing
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.keys);
        viewUntilWaiting(view, c.keys);
        expectRowsFrom(picture, c.top);
        EXPECT_NE(statusLine().find("rows " + std::to_string(c.top + 1) + "-" + std::to_string(c.top + 24) + " of 100"),
                  std::string::npos)
            << statusLine();
    }
}

TEST_F(NewsViewTest, TheLastLineEndOpensNoRowAndTheKeyHelpStaysWholeAtAnySize) {
    std::string lines;
    for (int line = 1; line <= 63; ++line) lines += "line " + std::to_string(line) + "\r\n";
    writeFile("63.ans", lines);
    viewUntilWaiting(load({.file = "63.ans"}), "<End>");
    EXPECT_EQ(terminal.row(24), "line 63");
    EXPECT_EQ(statusLine(), " 63.ans" + std::string(14, ' ') + "rows 40-63 of 63  Up Down PgUp PgDn Home End  Esc/q: leave ");

    // Millions of rows: cursor moves far down, 25 rows for each 5 bytes.
    std::string far;
    while (far.size() < (1u << 20)) far += "\x1b[99B";
    const std::string name = "a-long-name-of-a-file-" + std::string(60, 'x') + ".ans";
    writeFile(name, far + "end\r\n");
    auto view = load({.file = name});
    const std::string keys = "Up Down PgUp PgDn Home End  Esc/q: leave ";
    for (const char* press : {"", "<End>"}) {
        SCOPED_TRACE(press);
        viewUntilWaiting(view, press);
        auto status = statusLine();
        ASSERT_EQ(status.size(), 80u);
        EXPECT_EQ(status.substr(80 - keys.size()), keys);
        EXPECT_NE(status.find(" of 5242900  "), std::string::npos) << status;  // the count, whole
        EXPECT_EQ(status.substr(0, 4), " ...");  // the name gives way
    }
    EXPECT_EQ(terminal.row(24), "end");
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
    expectRowsFrom(drawAnsi(readFile("short.ans")), 0);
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
    auto view = load({.plain = true, .file = {}});
    EXPECT_EQ(view.name, "NEWS.TXT");
    viewUntilWaiting(view, "<End>");
    expectRowsFrom(drawAnsi(plain, {.sequences = false}), 7);
    EXPECT_EQ(terminal.row(24 - 7), "\u2190[1mWe are online.");  // ESC as its glyph, the rest as text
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
    // No settings file: it is not made here, as the full-screen program would make it.
    auto outcome = viewCommand({});
    EXPECT_EQ(outcome.status, 1);
    EXPECT_EQ(outcome.err, "dezidu: view: dezidu.cfg: no settings file in this folder (error 53)\n");
    EXPECT_FALSE(fileExists("dezidu.cfg"));
    outcome = viewCommand({"missing.ans"});
    EXPECT_EQ(outcome.status, 1);
    EXPECT_EQ(outcome.err, "dezidu: view: open missing.ans: No such file or directory (error 53)\n");
    EXPECT_TRUE(shown.empty());

    // With the news files there, each of these could show one; the arguments stop it first.
    publishThreeBulletins(machine.files);
    writeFile("a.ans", "news");
    writeFile("b.ans", "news");
    const struct {
        std::vector<std::string> words;
        std::string message;
    } usage[] = {
        {{"--plian"}, "dezidu: view: unknown option '--plian' for view"},
        {{"-p"}, "dezidu: view: unknown option '-p' for view"},
        {{"--ice=yes"}, "dezidu: view: option --ice takes no value"},
        {{"a.ans", "b.ans"}, "dezidu: view: too many arguments for view: 'b.ans'"},
        {{"-x.ans"}, "dezidu: view: unknown option '-x' for view"},  // a file named so needs "--" before it
        {{"--", "a.ans", "--plain"}, "dezidu: view: too many arguments for view: '--plain'"},
        {{""}, "dezidu: view: the name of FILE is empty"},  // not the news file of the settings
        {{"--plain", "--", ""}, "dezidu: view: the name of FILE is empty"},
    };
    for (const auto& c : usage) {
        SCOPED_TRACE(c.message);
        outcome = viewCommand(c.words);
        EXPECT_EQ(outcome.status, 2);
        EXPECT_EQ(outcome.err, c.message + "\n" + shortUsage());
        EXPECT_EQ(outcome.out, "");
    }
    for (std::vector<std::string> words : {std::vector<std::string>{"--help"}, {"-h"}, {"a.ans", "--help"}}) {
        outcome = viewCommand(words);
        EXPECT_EQ(outcome.status, 0);
        EXPECT_EQ(outcome.out, helpText());
        EXPECT_EQ(outcome.err, "");
    }
    EXPECT_TRUE(shown.empty());

    // With no terminal to show it on, the command fails once the file is read.
    show = nullptr;
    outcome = viewCommand({"a.ans"});
    EXPECT_EQ(outcome.status, 1);
    EXPECT_EQ(outcome.err, "dezidu: view: there is no terminal to show the news on\n");
}

TEST_F(NewsViewTest, TheCommandLineHandsTheViewerTheFileItsOptionsName) {
    publishThreeBulletins(machine.files);
    writeFile("-x.ans", "\x1b[1;5mbold");
    writeFile("a.ans", "\x1b[1mnews");  // ESC[1m as text with --plain
    const struct {
        std::vector<std::string> words;
        std::string name;
        bool plain, ice;
    } cases[] = {
        {{}, "NEWS.ANS", false, false},
        {{"--plain"}, "NEWS.TXT", true, false},
        {{"--ice", "--plain"}, "NEWS.TXT", true, true},
        {{"--", "-x.ans"}, "-x.ans", false, false},  // a file named like an option after "--"
        {{"--ice", "--", "-x.ans"}, "-x.ans", false, true},
        {{"a.ans", "--ice", "--plain"}, "a.ans", true, true},  // options after the file
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name + (c.plain ? " plain" : "") + (c.ice ? " ice" : ""));
        shown.clear();
        auto outcome = viewCommand(c.words);
        EXPECT_EQ(outcome.status, 7) << outcome.err;  // the viewer's status is the command's
        EXPECT_EQ(outcome.err, "");
        ASSERT_EQ(shown.size(), 1u);
        EXPECT_EQ(shown[0].name, c.name);
        auto expected = drawAnsi(readFile(c.name), {.iceColours = c.ice, .sequences = !c.plain});
        EXPECT_EQ(cellsOf(*shown[0].pages), expected.cells);
        EXPECT_EQ(shown[0].pages->options().iceColours, c.ice);
    }
}

// "-" is standard input, read to its end before the viewer is handed it; a file named "-" is
// "./-".
TEST_F(NewsViewTest, StandardInputIsViewedUnderItsName) {
    writeFile("-", "a file named -");
    const std::string piped = "\x1b[1;31mpiped\r\n\x1b[0;34m\xB0 news";
    for (bool plain : {false, true}) {
        SCOPED_TRACE(plain ? "plain" : "ANSI");
        shown.clear();
        auto outcome = viewCommand(plain ? std::vector<std::string>{"-", "--plain"} : std::vector<std::string>{"-"}, piped);
        EXPECT_EQ(outcome.status, 7) << outcome.err;
        ASSERT_EQ(shown.size(), 1u);
        EXPECT_EQ(shown[0].name, "standard input");
        EXPECT_EQ(cellsOf(*shown[0].pages), drawAnsi(piped, {.sequences = !plain}).cells);
    }
    shown.clear();
    EXPECT_EQ(viewCommand({"./-"}, piped).status, 7);
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(cellsOf(*shown[0].pages), drawAnsi("a file named -").cells);
}

// A pipe whose writer has sent 60 lines and then falls silent: the keys act on the rows that have
// come, and the viewer waits, without reading on, for a key or for more; once the writer has
// ended, End reaches its last row and the count is final.
TEST_F(NewsViewTest, APipeThatFallsSilentLeavesTheKeysActingOnWhatHasCome) {
    int pipe[2];
    ASSERT_EQ(::pipe(pipe), 0);
    std::string first;
    for (int line = 1; line <= 60; ++line) first += "Line " + std::to_string(line) + "\r\n";
    ASSERT_EQ(::write(pipe[1], first.data(), first.size()), static_cast<ssize_t>(first.size()));
    auto spool = std::make_unique<SpooledBytes>(
        [fd = pipe[0]](char* buffer, std::size_t count) -> std::size_t {
            auto n = ::read(fd, buffer, count);
            return n > 0 ? static_cast<std::size_t>(n) : 0;
        },
        "the pipe");
    spool->takeOnlyWhatHasCome(pipe[0]);
    auto view = newsViewOf(std::move(spool), "standard input", {});

    // The 24 rows below the last that came may still change: 36 are final.
    viewUntilWaiting(view, "<PgDn>");
    EXPECT_NE(statusLine().find("rows 13-36 of 36+ "), std::string::npos) << statusLine();
    EXPECT_TRUE(view.pages->waitingForMore());
    EXPECT_EQ(view.pages->streamToWatch(), pipe[0]);
    viewUntilWaiting(view, "<End>");
    EXPECT_NE(statusLine().find("rows 13-36 of 36+ "), std::string::npos) << statusLine();

    const std::string rest = "The last row\r\n";
    ASSERT_EQ(::write(pipe[1], rest.data(), rest.size()), static_cast<ssize_t>(rest.size()));
    ::close(pipe[1]);
    viewUntilWaiting(view, "<End>");
    EXPECT_NE(statusLine().find("rows 38-61 of 61 "), std::string::npos) << statusLine();
    EXPECT_EQ(terminal.row(24), "The last row");
    EXPECT_TRUE(view.pages->complete());
    EXPECT_EQ(view.pages->streamToWatch(), -1);
    ::close(pipe[0]);
}

}  // namespace
}  // namespace dezidu::testing
