// `dezidu view` in a real terminal: the rows it shows are the ANSI interpreter's cells, glyph,
// foreground and background, on every page from the top to the end and back.
#include <sys/stat.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <thread>

#include "headless/headless_front_end.hpp"
#include "platform/machine/platform.hpp"
#include "publish/readers/ansi_screen.hpp"
#include "publish/published_news.hpp"
#include "system/terminal_fixture.hpp"
#include "support/settings_text.hpp"

namespace dezidu::testing {
namespace {

constexpr int kShownRows = 24, kPage = 23;

class ViewTerminal : public TerminalTest {
protected:
    // Three bulletins under three settings, over old news written by hand in many colours, blink
    // and reverse among them: more rows than three pages.
    void writeNewsFiles() {
        HeadlessFrontEnd headless;
        Platform machine(headless);
        publishThreeBulletins(machine.files);
        std::string old = readFile("NEWS.ANS");
        for (int line = 1; line <= 60; ++line) {
            int fg = line % 8, bg = (line / 8) % 8;
            old += "\x1b[0;" + std::string(line % 3 == 0 ? "1;" : "") + (line % 7 == 0 ? "5;" : "") +
                   (line % 11 == 0 ? "7;" : "") + "3" + std::to_string(fg) + ";4" + std::to_string(bg) + "m" +
                   "Old news " + std::to_string(line) + ": \xB0\xB1\xB2\xDB \xC9\xCD\xBB caf\x82\r\n";
        }
        writeFile("NEWS.ANS", old);
    }

    std::unique_ptr<TmuxSession> view(const std::vector<std::string>& arguments) {
        return std::make_unique<TmuxSession>(folder.path(), "tmux-256color", "C.UTF-8", DEZIDU_BINARY_DIR "/dezidu",
                                             arguments);
    }

    // Rows 1-24 of the terminal show the picture's rows from `top` + 1, cell by cell.
    static void expectShows(const StyledScreen& shown, const AnsiPicture& picture, int top) {
        int mismatches = 0;
        for (int row = 1; row <= kShownRows; ++row)
            for (int col = 1; col <= kScreenCols; ++col) {
                Cell cell = top + row <= picture.rows ? picture.cell(top + row, col) : Cell{' ', 0x07};
                const auto& got = shown[static_cast<std::size_t>(row - 1)][static_cast<std::size_t>(col - 1)];
                bool bright = picture.iceColours && (cell.attr & 0x80);
                int bg = ((cell.attr >> 4) & 7) + (bright ? 8 : 0);
                // A blank (bytes 0, 32 and 255) shows only its background.
                bool blank = cell.ch == 0 || cell.ch == ' ' || cell.ch == 255;
                bool same = blank ? got.glyph == " " && got.bg == terminalColour(bg)
                                  : got.glyph == glyphOf(cell.ch) && got.fg == terminalColour(cell.attr & 15) &&
                                        got.bg == terminalColour(bg) &&
                                        got.blink == (!picture.iceColours && (cell.attr & 0x80));
                if (!same && ++mismatches <= 5)
                    ADD_FAILURE() << "row " << row << ", column " << col << " (picture row " << top + row << "): shows "
                                  << got.glyph << " fg " << got.fg << " bg " << got.bg << " blink " << got.blink
                                  << ", the interpreter drew " << glyphOf(cell.ch) << " attribute " << int(cell.attr);
            }
        EXPECT_EQ(mismatches, 0);
    }

    static std::string rowsShown(int top, int rows) {
        return "rows " + std::to_string(top + 1) + "-" + std::to_string(std::min(rows, top + kShownRows)) + " of " +
               std::to_string(rows);
    }
};

TEST_F(ViewTerminal, EveryPageFromTheTopToTheEndAndBackIsTheInterpretersPicture) {
    writeNewsFiles();
    auto picture = drawAnsi(readFile("NEWS.ANS"));
    ASSERT_GT(picture.rows, 3 * kShownRows);
    auto session = view({"view"});
    int last = picture.rows - kShownRows;
    // PgDn from the top to the end, 23 rows at a time, the last page ending at the last row;
    // then PgUp from the end back to the top.
    std::vector<int> tops;
    for (int top = 0; top < last; top += kPage) tops.push_back(top);
    tops.push_back(last);
    for (int top = last - kPage; top > 0; top -= kPage) tops.push_back(top);
    tops.push_back(0);
    bool forward = true;
    for (std::size_t i = 0; i < tops.size(); ++i) {
        int top = tops[i];
        SCOPED_TRACE("top " + std::to_string(top));
        if (i > 0) {
            forward = forward && top > tops[i - 1];
            session->send(forward ? "<PgDn>" : "<PgUp>");
        }
        ASSERT_TRUE(session->waitFor(rowsShown(top, picture.rows))) << session->dump();
        expectShows(session->styledScreen(), picture, top);
        EXPECT_NE(session->screen()[24].find("NEWS.ANS"), std::string::npos);
    }
    session->send("<End>");
    ASSERT_TRUE(session->waitFor(rowsShown(last, picture.rows))) << session->dump();
    expectShows(session->styledScreen(), picture, last);
    session->send("<Home><Down><Down>");
    ASSERT_TRUE(session->waitFor(rowsShown(2, picture.rows))) << session->dump();
    expectShows(session->styledScreen(), picture, 2);
    session->send("q");
    ASSERT_TRUE(session->waitForExit()) << session->dump();
    EXPECT_EQ(session->exitStatus(), 0) << session->errors();
    EXPECT_EQ(session->errors(), "");
    EXPECT_EQ(session->sttyAfter(), session->sttyBefore());
}

TEST_F(ViewTerminal, IceColoursShowBrightBackgroundsAndThePlainFileItsEscapes) {
    std::string art;
    for (int bg = 0; bg < 8; ++bg)
        art += "\x1b[0;5;3" + std::to_string(7 - bg) + ";4" + std::to_string(bg) + "m bright " + std::to_string(bg) +
               " \x1b[25m dark \r\n";
    writeFile("art.ans", art);
    {
        auto session = view({"view", "--ice", "art.ans"});
        ASSERT_TRUE(session->waitFor("rows 1-8 of 8")) << session->dump();
        expectShows(session->styledScreen(), drawAnsi(art, {.iceColours = true}), 0);
        session->send("<Esc>");
        ASSERT_TRUE(session->waitForExit()) << session->dump();
        EXPECT_EQ(session->exitStatus(), 0) << session->errors();
    }
    {
        auto session = view({"view", "art.ans"});
        ASSERT_TRUE(session->waitFor("rows 1-8 of 8")) << session->dump();
        expectShows(session->styledScreen(), drawAnsi(art), 0);  // blink as blink
        session->send("q");
        ASSERT_TRUE(session->waitForExit()) << session->dump();
    }
    {
        auto session = view({"view", "--plain", "art.ans"});
        ASSERT_TRUE(session->waitFor("rows 1-8 of 8")) << session->dump();
        expectShows(session->styledScreen(), drawAnsi(art, {.sequences = false}), 0);
        EXPECT_EQ(session->screen()[0].substr(0, 11), "\u2190[0;5;37;");
        session->send("q");
        ASSERT_TRUE(session->waitForExit()) << session->dump();
    }
}

TEST_F(ViewTerminal, AFileThatCannotBeReadNeverTakesTheScreen) {
    auto session = view({"view", "missing.ans"});
    ASSERT_TRUE(session->waitForExit()) << session->dump();
    EXPECT_EQ(session->exitStatus(), 1);
    EXPECT_EQ(session->errors(), "dezidu: view: open missing.ans: No such file or directory (error 53)\n");
    EXPECT_EQ(session->sttyAfter(), session->sttyBefore());
}

// A dry run piped into the viewer: the news come through standard input, the keys from the
// terminal, and the colours of the pipe codes show.
TEST_F(ViewTerminal, APreviewPipedIntoTheViewerShowsItsColours) {
    writeFile("dezidu.cfg", settingsBytes());
    writeFile("body.txt", "Down at |12two|07, back at |17|14three\n");
    const std::string program = DEZIDU_BINARY_DIR "/dezidu";
    auto session = std::make_unique<TmuxSession>(
        folder.path(), "tmux-256color", "C.UTF-8", "/bin/sh",
        std::vector<std::string>{"-c", program + " post --dry-run --codes -s Piped body.txt | " + program + " view -"});
    ASSERT_TRUE(session->waitFor("standard input")) << session->dump();
    ASSERT_TRUE(session->waitFor("Subject : Piped")) << session->dump();
    auto shown = session->styledScreen();
    auto row = session->screen()[5];
    ASSERT_EQ(row.rfind("Down at two, back at three", 0), 0u) << session->dump();
    EXPECT_EQ(shown[5][8].glyph, "t");
    EXPECT_EQ(shown[5][8].fg, terminalColour(12));  // |12: light red
    EXPECT_EQ(shown[5][21].glyph, "t");
    EXPECT_EQ(shown[5][21].fg, terminalColour(14));  // |14 after |17: yellow on blue
    EXPECT_EQ(shown[5][21].bg, terminalColour(1));
    session->send("q");
    ASSERT_TRUE(session->waitForExit()) << session->dump();
    EXPECT_EQ(session->exitStatus(), 0) << session->errors();
    EXPECT_EQ(session->errors(), "");
    EXPECT_EQ(session->sttyAfter(), session->sttyBefore());
    EXPECT_FALSE(std::filesystem::exists(folder.path() / "NEWS.TXT"));
}

// News piped in from a program that has not finished: the first screen shows from what came, before
// the program ends; once it ends, End reaches the last rows it wrote.
TEST_F(ViewTerminal, PipedNewsShowsBeforeTheProgramThatWritesItEnds) {
    writeNewsFiles();
    const std::string program = DEZIDU_BINARY_DIR "/dezidu";
    auto started = std::chrono::steady_clock::now();
    auto session = std::make_unique<TmuxSession>(
        folder.path(), "tmux-256color", "C.UTF-8", "/bin/sh",
        std::vector<std::string>{"-c", "(cat NEWS.ANS; sleep 4; printf 'The very last row\\r\\n') | " + program + " view -"});
    ASSERT_TRUE(session->waitFor("Subject : Maintenance, 02:00", 3s)) << session->dump();
    EXPECT_LT(std::chrono::steady_clock::now() - started, 3500ms) << "the viewer waited for the end of its input";
    ASSERT_TRUE(session->waitFor("standard input")) << session->dump();
    std::this_thread::sleep_for(4s);
    session->send("<End>");
    ASSERT_TRUE(session->waitFor("The very last row")) << session->dump();
    session->send("q");
    ASSERT_TRUE(session->waitForExit()) << session->dump();
    EXPECT_EQ(session->exitStatus(), 0) << session->errors();
    EXPECT_EQ(session->errors(), "");
    EXPECT_EQ(session->sttyAfter(), session->sttyBefore());
}

// News from a program that writes one screen and then falls silent: the viewer still takes
// every key at once, sleeps meanwhile, and shows what comes later without a key.
TEST_F(ViewTerminal, KeysAreTakenAtOnceWhileTheProgramThatWritesTheNewsIsSilent) {
    std::string first;
    for (int line = 1; line <= 60; ++line) first += "Line " + std::to_string(line) + "\r\n";
    writeFile("part1", first);
    writeFile("part2", "The last row\r\n");
    auto gate = folder.path() / "gate", news = folder.path() / "news";
    ASSERT_EQ(::mkfifo(gate.c_str(), 0600), 0);
    ASSERT_EQ(::mkfifo(news.c_str(), 0600), 0);
    // The writer waits at the gate until the test opens it; the viewer is the session's program.
    const std::string program = DEZIDU_BINARY_DIR "/dezidu";
    auto session = std::make_unique<TmuxSession>(
        folder.path(), "tmux-256color", "C.UTF-8", "/bin/sh",
        std::vector<std::string>{"-c", "{ cat part1; read go < gate; cat part2; } > news & exec " + program + " view - < news"});
    ASSERT_TRUE(session->waitFor("rows 1-24 of 36+")) << session->dump();
    pid_t pid = session->programPid();
    ASSERT_GT(pid, 0);

    std::this_thread::sleep_for(200ms);
    long before = cpuTicks(pid);
    ASSERT_GE(before, 0);
    std::this_thread::sleep_for(2s);
    EXPECT_LE(cpuTicks(pid) - before, 1) << "the viewer used processor time while its input was silent";

    // The rows below the last 24 of what has come are not finished yet (a later byte may move
    // the cursor up into them); PgDn goes as far as the rows that are.
    session->send("<PgDn>");
    EXPECT_TRUE(session->waitFor("rows 13-36 of 36+", 1s)) << "PgDn was not taken while the input was silent\n"
                                                            << session->dump();
    session->send("<Home>");
    EXPECT_TRUE(session->waitFor("rows 1-24 of 36+", 1s)) << session->dump();

    // What comes later is read on without a key; the count is final once the input ends.
    std::ofstream(gate) << "go\n";
    EXPECT_TRUE(session->waitFor("rows 1-24 of 61 ", 5s)) << session->dump();
    session->send("<End>");
    ASSERT_TRUE(session->waitFor("rows 38-61 of 61 ")) << session->dump();
    EXPECT_EQ(session->screen()[23], "The last row") << session->dump();
    session->send("q");
    ASSERT_TRUE(session->waitForExit()) << session->dump();
    EXPECT_EQ(session->exitStatus(), 0) << session->errors();
    EXPECT_EQ(session->sttyAfter(), session->sttyBefore());
    EXPECT_NE(::kill(pid, 0), 0) << "the viewer is still there";
}

// And q leaves at once while the input is still silent, giving the terminal back.
TEST_F(ViewTerminal, QuitLeavesAtOnceWhileTheProgramThatWritesTheNewsIsSilent) {
    std::string first;
    for (int line = 1; line <= 60; ++line) first += "Line " + std::to_string(line) + "\r\n";
    writeFile("part1", first);
    auto news = folder.path() / "news";
    ASSERT_EQ(::mkfifo(news.c_str(), 0600), 0);
    const std::string program = DEZIDU_BINARY_DIR "/dezidu";
    // The writer sleeps with the pipe open until the test ends it.
    auto session = std::make_unique<TmuxSession>(
        folder.path(), "tmux-256color", "C.UTF-8", "/bin/sh",
        std::vector<std::string>{"-c", "{ cat part1; exec sleep 30; } > news & echo $! > writer.pid; exec " + program +
                                           " view - < news"});
    ASSERT_TRUE(session->waitFor("rows 1-24 of 36+")) << session->dump();
    pid_t pid = session->programPid();
    ASSERT_GT(pid, 0);
    auto asked = std::chrono::steady_clock::now();
    session->send("q");
    bool left = session->waitForExit(1s);
    EXPECT_TRUE(left) << "q was not taken while the input was silent\n" << session->dump();
    if (left) {
        EXPECT_LT(std::chrono::steady_clock::now() - asked, 1s);
        EXPECT_EQ(session->exitStatus(), 0) << session->errors();
        EXPECT_EQ(session->errors(), "");
        EXPECT_EQ(session->sttyAfter(), session->sttyBefore());
        EXPECT_NE(::kill(pid, 0), 0) << "the viewer is still there";
    }
    pid_t writer = static_cast<pid_t>(std::atol(readFile("writer.pid").c_str()));
    if (writer > 0) ::kill(writer, SIGTERM);
}

// Standard input that is the terminal itself: what is typed up to Ctrl+D is the news, and the
// keys come from the terminal after.
TEST_F(ViewTerminal, NewsTypedAtTheTerminalIsShownOnceItEnds) {
    auto session = view({"view", "-"});
    session->send("Typed on the terminal<Enter><^D>");
    ASSERT_TRUE(session->waitFor("standard input")) << session->dump();
    EXPECT_EQ(session->screen()[0], "Typed on the terminal") << session->dump();
    session->send("q");
    ASSERT_TRUE(session->waitForExit()) << session->dump();
    EXPECT_EQ(session->exitStatus(), 0) << session->errors();
    EXPECT_EQ(session->sttyAfter(), session->sttyBefore());
}

// dezidu check as a script runs it: no terminal, standard input from /dev/null.
TEST_F(ViewTerminal, CheckRunsWithoutATerminalAndTellsByItsExitStatus) {
    const std::string program = DEZIDU_BINARY_DIR "/dezidu";
    writeNewsFiles();
    auto clean = runCommand({program, "check"});
    EXPECT_EQ(clean.status, 0) << clean.err;
    EXPECT_EQ(clean.out, "NEWS.TXT, NEWS.ANS: nothing found (3 bulletins)\n");

    writeFile("NEWS.TXT", readFile("NEWS.TXT") + "\x1b[1mbold\r\n");
    auto found = runCommand({program, "check", "--json"});
    EXPECT_EQ(found.status, 1) << found.err;
    EXPECT_NE(found.out.find("\"kind\": \"ansi-in-plain\""), std::string::npos) << found.out;
    EXPECT_EQ(found.err, "");

    auto usage = runCommand({program, "check", "--verbose"});
    EXPECT_EQ(usage.status, 2);
    EXPECT_EQ(usage.err.substr(0, usage.err.find("\n")), "dezidu: check: unknown option '--verbose' for check");
    EXPECT_NE(usage.err.find("\nUsage: dezidu"), std::string::npos) << usage.err;
    EXPECT_EQ(usage.out, "");
}

}  // namespace
}  // namespace dezidu::testing
