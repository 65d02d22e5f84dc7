// The bulletin editor in a real terminal: its frame glyphs and colours, an idle wait that uses no
// processor time, the full-screen view, and a failed save that leaves the text in the editor.
#include <thread>

#include "system/terminal_fixture.hpp"

namespace dezidu::testing {
namespace {

class EditorTerminal : public TerminalTest {
protected:
    std::filesystem::path file(const char* name) const { return folder.path() / name; }

    // From the start-up screen through the menu and the subject into the editor.
    std::unique_ptr<TmuxSession> openEditor() {
        installScreenImages();
        writeSettings();
        auto session = start();
        EXPECT_TRUE(reachMenu(*session)) << session->dump();
        session->send("<Down><Enter>");
        EXPECT_TRUE(session->waitFor("Subject:")) << session->dump();
        session->send("Tests<Enter>");
        EXPECT_TRUE(session->waitFor("(Ins)(Norm)(Pad)(Edit)")) << session->dump();
        return session;
    }
};

bool cellIs(const TerminalCell& cell, const std::string& glyph, int pcForeground, int pcBackground) {
    // A blank shows its background alone.
    return cell.glyph == glyph && (isBlank(cell) || cell.fg == terminalColour(pcForeground)) &&
           cell.bg == terminalColour(pcBackground);
}

// The window scrolled on the terminal, then the terminal too small and big enough again: the
// notice is whole, and the editor comes back and goes on scrolling within its frame.
TEST_F(EditorTerminal, AfterScrollingATooSmallTerminalShowsTheWholeNoticeAndTheEditorComesBack) {
    auto session = openEditor();
    for (int line = 1; line <= 30; ++line) session->send("Line " + std::to_string(line) + "<Enter>");
    ASSERT_TRUE(session->waitUntil([&](const StyledScreen&) { return session->screen()[22].find("Line 30") != std::string::npos; }))
        << session->dump();
    session->resize(60, 20);
    ASSERT_TRUE(session->waitFor("Now: 60 columns by 20 rows.")) << session->dump();
    auto notice = session->screen();
    EXPECT_EQ(notice[0], "Dezidu needs a terminal of at least 80 columns by 25 rows.") << session->dump();
    for (std::size_t row = 4; row < notice.size(); ++row) EXPECT_EQ(notice[row], "") << session->dump();
    session->resize(80, 25);
    ASSERT_TRUE(session->waitFor("Commands:")) << session->dump();
    for (int line = 31; line <= 33; ++line) session->send("Line " + std::to_string(line) + "<Enter>");
    ASSERT_TRUE(session->waitUntil([&](const StyledScreen&) { return session->screen()[22].find("Line 33") != std::string::npos; }))
        << session->dump();
    auto screen = session->screen();
    EXPECT_EQ(screen[0], " Commands: [F2] Save, [ESC] Abort, [^Y] Delete Line, [^U] Undo.");
    EXPECT_NE(screen[1].find("═══"), std::string::npos) << session->dump();
    EXPECT_NE(screen[24].find("═══"), std::string::npos) << session->dump();
    for (int row = 3; row <= 23; ++row)
        EXPECT_NE(screen[row - 1].find("Line " + std::to_string(row + 10)), std::string::npos) << session->dump();
}

TEST_F(EditorTerminal, TheFrameAndTheWindowInTheirGlyphsAndColours) {
    auto session = openEditor();
    auto shown = session->styledScreen();
    const auto at = [&](int row, int col) -> const TerminalCell& { return shown[row - 1][col - 1]; };

    // The commands line in light cyan on black.
    EXPECT_EQ(session->screen()[0], " Commands: [F2] Save, [ESC] Abort, [^Y] Delete Line, [^U] Undo.");
    EXPECT_TRUE(cellIs(at(1, 2), "C", 11, 0));
    // The frame: double lines across, single lines down, light blue on blue.
    EXPECT_TRUE(cellIs(at(2, 1), "╒", 9, 1));
    EXPECT_TRUE(cellIs(at(2, 78), "╕", 9, 1));
    EXPECT_TRUE(cellIs(at(25, 1), "╘", 9, 1));
    EXPECT_TRUE(cellIs(at(25, 78), "╛", 9, 1));
    for (int col = 2; col <= 77; ++col) {
        EXPECT_TRUE(cellIs(at(2, col), "═", 9, 1)) << col;
        if (col < 5 || col > 26) {
            EXPECT_TRUE(cellIs(at(25, col), "═", 9, 1)) << col;
        }
    }
    for (int row = 3; row <= 24; ++row) {
        EXPECT_TRUE(cellIs(at(row, 1), "│", 9, 1)) << row;
        EXPECT_TRUE(cellIs(at(row, 78), "│", 9, 1)) << row;
        // The text window, cyan on blue, and the shadow right of the frame, dark grey on black.
        for (int col = 2; col <= 77; ++col) ASSERT_TRUE(cellIs(at(row, col), " ", 3, 1)) << row << "," << col;
        if (row >= 4) {
            EXPECT_TRUE(cellIs(at(row, 79), " ", 8, 0)) << row;
        }
    }
    // The status text on the bottom edge, in the frame's colours.
    std::string status = "(Ins)(Norm)(Pad)(Edit)";
    for (int i = 0; i < 22; ++i) EXPECT_TRUE(cellIs(at(25, 5 + i), std::string(1, status[i]), 9, 1)) << i;
    EXPECT_EQ(session->cursor(), std::make_pair(3, 2));

    session->send("Hello<Ins>");
    ASSERT_TRUE(session->waitFor("(Ovr)(Norm)(Pad)(Edit)")) << session->dump();
    shown = session->styledScreen();
    EXPECT_TRUE(cellIs(at(3, 2), "H", 3, 1));
    EXPECT_EQ(session->screen()[2], "│Hello" + std::string(71, ' ') + "│");
    EXPECT_EQ(session->cursor(), std::make_pair(3, 7));
    session->send("<Esc>");
    ASSERT_TRUE(session->waitFor("Press any key to continue")) << session->dump();
}

TEST_F(EditorTerminal, AnIdleEditorUsesNoProcessorTime) {
    auto session = openEditor();
    pid_t pid = session->programPid();
    std::this_thread::sleep_for(200ms);
    long before = cpuTicks(pid);
    ASSERT_GE(before, 0);
    std::this_thread::sleep_for(2s);
    long after = cpuTicks(pid);
    EXPECT_LE(after - before, 1) << "ticks used while idle: " << after - before;
    session->send("x");
    EXPECT_TRUE(session->waitUntil([](const StyledScreen& s) { return s[2][1].glyph == "x"; })) << session->dump();
}

TEST_F(EditorTerminal, TheFullScreenViewAndBack) {
    auto session = openEditor();
    session->send("first line<Enter>second<F5>");
    ASSERT_TRUE(session->waitUntil([](const StyledScreen& s) { return s[1][0].glyph == "f"; })) << session->dump();
    auto rows = session->screen();
    EXPECT_EQ(rows[0], " Commands: [F2] Save, [ESC] Abort, [^Y] Delete Line, [^U] Undo.");
    EXPECT_EQ(rows[1], "first line");
    EXPECT_EQ(rows[2], "second");
    EXPECT_EQ(session->cursor(), std::make_pair(3, 7));
    session->send("!<F5>");
    ASSERT_TRUE(session->waitFor("╒═")) << session->dump();
    rows = session->screen();
    EXPECT_EQ(rows[2].substr(0, std::string("│first line").size()), "│first line");
    EXPECT_EQ(rows[3].substr(0, std::string("│second! ").size()), "│second! ");
    EXPECT_EQ(session->cursor(), std::make_pair(4, 9));
    session->send("<Esc>");
    ASSERT_TRUE(session->waitFor("Press any key to continue")) << session->dump();
}

TEST_F(EditorTerminal, AFailedSaveIsShownAndTheTextStaysForTheNextTry) {
    auto session = openEditor();
    session->send("Keep this text.");
    ASSERT_TRUE(session->waitFor("Keep this text.")) << session->dump();
    // A folder where the editor's file should go: opening it for writing fails.
    std::filesystem::create_directory(file("DEZIDU.TMP"));
    session->send("<F2>");
    ASSERT_TRUE(session->waitFor("BAD PATH/FILE")) << session->dump();
    // Centred in the message box, in the colours the editor runs under: light cyan on black.
    auto shown = session->styledScreen();
    EXPECT_TRUE(cellIs(shown[13][19], "╒", 11, 0));
    EXPECT_TRUE(cellIs(shown[15][59], "╛", 11, 0));
    EXPECT_TRUE(cellIs(shown[14][32], " ", 11, 0));
    EXPECT_TRUE(cellIs(shown[14][33], "B", 11, 0));
    EXPECT_TRUE(cellIs(shown[14][45], "E", 11, 0));
    session->send("<Home>");
    ASSERT_TRUE(session->waitFor("IMPROPER FILE LOGIC")) << session->dump();
    session->send(" ");
    ASSERT_TRUE(session->waitUntil([&](const StyledScreen&) {
        auto now = session->screen();
        return now[14].find("IMPROPER") == std::string::npos;
    })) << session->dump();
    EXPECT_EQ(session->exitStatus(), -1) << "the editor is still open";
    EXPECT_EQ(session->screen()[2].substr(0, std::string("│Keep this text. ").size()), "│Keep this text. ");
    // The keys that took the messages away went to the message, not to the editor.
    EXPECT_EQ(session->cursor(), std::make_pair(3, 17));

    std::filesystem::remove(file("DEZIDU.TMP"));
    session->send("<F2>");
    ASSERT_TRUE(session->waitForExit()) << session->dump();
    EXPECT_EQ(session->exitStatus(), 0) << session->errors();
    auto news = readFile(file("NEWS.TXT"));
    EXPECT_NE(news.find("\r\n\r\nKeep this text. \r\n\r\nPosted with Dezidu\r\n"), std::string::npos) << news;
}

}  // namespace
}  // namespace dezidu::testing
