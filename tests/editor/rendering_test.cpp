// What the editor shows: its frame and status text, the text window after every key, the entry
// normalisation of the text and the entry codes.
#include "editor_fixture.hpp"
#include "platform/machine/cp437.hpp"
#include "support/repeated.hpp"

namespace dezidu::testing {
namespace {

using EditorViewTest = EditorTest;

// The frame of the bulletin window: rows 2-25, columns 1-78, in light blue on blue; the status
// text on the bottom edge from column 5.
void expectBulletinFrame(const ScreenMemory& screen, const std::string& status) {
    // rowText() gives code page 437 bytes, with column 1 at index 0. The conversion to UTF-8 comes
    // after the cut, because a frame character takes three bytes in UTF-8 and a cut by columns
    // would then go wrong.
    EXPECT_EQ(cp437ToUtf8(screen.rowText(2).substr(0, 78)), "╒" + repeated("═", 76) + "╕");
    for (int row = 3; row <= 24; ++row) {
        // 179 is the single vertical line of code page 437, and attribute 25 is 0x19, light blue
        // (9) on blue (1).
        EXPECT_EQ(screen.cell(row, 1), (Cell{179, 25})) << row;
        EXPECT_EQ(screen.cell(row, 78), (Cell{179, 25})) << row;
    }
    // The row adds up only for a status text of 22 characters: 4 for the corner and edge, 22, 51
    // and the last corner make 78.
    EXPECT_EQ(cp437ToUtf8(screen.rowText(25).substr(0, 78)), "╘═══" + status + repeated("═", 51) + "╛");
    for (int col = 1; col <= 78; ++col) {
        EXPECT_EQ(screen.cell(2, col).attr, 25) << col;
        EXPECT_EQ(screen.cell(25, col).attr, 25) << col;
    }
    // The strip to the right of the frame has attribute 8, dark grey on black, from row 4 down to
    // row 25; the check after this loop makes sure that it does not start in row 3.
    for (int row = 4; row <= 25; ++row) EXPECT_EQ(screen.cell(row, 79).attr, 8) << row;
    EXPECT_NE(screen.cell(3, 79).attr, 8);
}

TEST_F(EditorViewTest, AnEmptyTextBecomesOneBlankAndF2WritesIt) {
    edit("<F2>");
    EXPECT_EQ(p.editCode, edit_code::saved);
    EXPECT_EQ(p.text, " \r\n");
    EXPECT_EQ(readFile("DEZIDU.TMP"), " \r\n");
    EXPECT_EQ(cursor(), (ScreenPos{3, 2}));
    EXPECT_EQ(p.topOffset, 1);
    expectBulletinFrame(machine.screen, "(Ins)(Norm)(Pad)(Edit)");
    // Attribute 19 is 0x13, cyan on blue. The blank that stands in for the empty text cannot be
    // told apart from the padding on the screen, so the text itself is compared above.
    for (int row = 3; row <= 24; ++row)
        for (int col = 2; col <= 77; ++col) ASSERT_EQ(machine.screen.cell(row, col), (Cell{' ', 19})) << row << "," << col;
    EXPECT_EQ(machine.console.cursor(), (ScreenPos{3, 2}));
    EXPECT_TRUE(machine.console.cursorVisible());
}

TEST_F(EditorViewTest, TheTextIsNormalisedOnEntry) {
    // Only a text with a tab has its line ends rewritten: in the third case the lone CR becomes CR
    // LF and the lone LF disappears, so "d\ne" becomes "de". Tabs fill up to the next multiple of
    // 8, so "a" gets 7 blanks, "de" gets 6 and "1234567" gets 1.
    const struct {
        std::string in, out;
    } cases[] = {
        {"abc", "abc\r\n"},
        {"abc\r\n", "abc\r\n"},
        {"a\tb\rc\r\nd\ne\t", "a       b\r\nc\r\nde      \r\n"},
        {"\tx\r\n1234567\ty", "        x\r\n1234567 y\r\n"},
        {"a\rb\nc", "a\rb\nc\r\n"},  // no tab: the line ends stay as they are
        {"a\rb\r", "a\rb\r\n"},       // a last CR alone only needs its LF
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.in);
        p = bulletinParameters(c.in);
        edit("<Esc>");
        EXPECT_EQ(p.editCode, edit_code::abandoned);
        EXPECT_EQ(p.text, c.out);
    }
    // All the cases left by Esc, which writes no file.
    EXPECT_FALSE(fileExists("DEZIDU.TMP"));
}

TEST_F(EditorViewTest, DrawOnlyReadsNoKey) {
    p = bulletinParameters("first\r\nsecond");
    p.editCode = edit_code::drawOnly;
    terminal.type("x");
    EditText(machine, keys, p);
    EXPECT_EQ(p.editCode, edit_code::drawOnly);
    // The key is still in the script, which shows that drawing alone did not read it; the text was
    // given its final CR LF all the same.
    EXPECT_EQ(terminal.keysLeft(), 1u);
    EXPECT_EQ(p.text, "first\r\nsecond\r\n");
    expectBulletinFrame(machine.screen, "(Ins)(Norm)(Pad)(Edit)");
    EXPECT_EQ(windowRow(3), "first");
    EXPECT_EQ(windowRow(4), "second");
}

TEST_F(EditorViewTest, EnterEndsTheEditorInTheEnterMode) {
    p.editCode = edit_code::enterPressed;
    edit("ab<Enter>");
    EXPECT_EQ(p.editCode, edit_code::enterPressed);
    // The blank comes from the empty text, which became one blank on entry; the typed letters went
    // in before it. Enter left no mark in the text.
    EXPECT_EQ(p.text, "ab \r\n");
}

TEST_F(EditorViewTest, InTheFullScreenViewEnterSplitsEvenInTheEnterMode) {
    p.editCode = edit_code::enterPressed;
    // F5 comes before Enter, so the line is split although the entry code would let Enter end the
    // editor in the normal window.
    edit("<F5>ab<Enter>cd<Esc>");
    EXPECT_EQ(p.editCode, edit_code::abandoned);
    EXPECT_EQ(p.text, "ab\r\ncd \r\n");
    EXPECT_EQ((std::array{p.topRow, p.leftCol, p.bottomRow, p.rightEdge}), (std::array{3, 2, 24, 78}));
    EXPECT_EQ(cursor(), (ScreenPos{4, 4}));
    expectBulletinFrame(machine.screen, "(Ins)(Norm)(Pad)(Edit)");
    EXPECT_EQ(windowRow(3), "ab");
    EXPECT_EQ(windowRow(4), "cd");
}

TEST_F(EditorViewTest, AnyOtherEntryCodeHandlesOneKeyAndKeepsTheCode) {
    p.editCode = edit_code::saved;
    // The script holds a single key and no Esc, so an editor that asked for a second one would run
    // out of script.
    edit("x");
    EXPECT_EQ(p.editCode, edit_code::saved);
    EXPECT_EQ(p.text, "x \r\n");
    EXPECT_FALSE(fileExists("DEZIDU.TMP"));

    p.editCode = edit_code::abandoned;
    // F2 as the single key still saves and sets its own code, so the entry code is kept only when
    // the key itself does not end the editor.
    edit("<F2>");
    EXPECT_EQ(p.editCode, edit_code::saved);
    EXPECT_EQ(readFile("DEZIDU.TMP"), "x \r\n");
}

TEST_F(EditorViewTest, TheOneKeyOfAnotherEntryCodeLeavesTheTextEndingInCrLf) {
    // No redraw follows that key, so Del at the end of the last line may not take the final
    // line end away.
    const struct {
        // The start column is that just after the line's last character: "abc" ends at 2 + 3 = 5,
        // and on an empty line it is column 2.
        std::string text;
        ScreenPos start;
        int code;
    } cases[] = {
        {"abc\r\n", {3, 5}, edit_code::abandoned},
        {"\r\n", {3, 2}, edit_code::saved},
        {"one\r\ntwo\r\n", {4, 5}, edit_code::abandoned},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        p = bulletinParameters(c.text);
        p.cursorRow = c.start.row;
        p.cursorCol = c.start.col;
        p.editCode = c.code;
        // Both the text and the entry code have to come back as they went in.
        edit("<Del>");
        EXPECT_EQ(p.editCode, c.code);
        EXPECT_EQ(p.text, c.text);
    }
}

TEST_F(EditorViewTest, TheStatusTextShowsTheLockStates) {
    const struct {
        LockFlags locks;
        bool insertOff;
        std::string status;
    } cases[] = {
        {{false, false, false}, false, "(Ins)(Norm)(Pad)(Edit)"},
        {{true, true, true}, true, "(Ovr)(Caps)(Num)(ScLk)"},
        {{false, true, false}, true, "(Ovr)(Norm)(Num)(Edit)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.status);
        // The insert state outlives a call of the editor, as ANarrowWindowHasNoStatusText shows,
        // so a shared machine would carry the Ins of one case into the next.
        HeadlessFrontEnd front;
        Platform box(front);
        KeyReader reader(box.keyboard);
        auto q = bulletinParameters();
        front.setLockFlags(c.locks);
        front.type(c.insertOff ? "<Ins><Esc>" : "<Esc>");
        EditText(box, reader, q);
        expectBulletinFrame(box.screen, c.status);
    }
}

TEST_F(EditorViewTest, ALockKeyChangesTheStatusWithoutAKey) {
    terminal.changeLocks({true, false, false});
    // The script holds a lock change and no key, so the editor shows the new state and goes on
    // waiting until the script runs out. The exception is the way out of that wait, and the last
    // frame shown is the one to check.
    EXPECT_THROW(EditText(machine, keys, p), ScriptExhausted);
    // The frame the editor showed while it waited after the change.
    expectBulletinFrame(terminal.screen(), "(Ins)(Caps)(Pad)(Edit)");
    EXPECT_EQ(terminal.cursor(), (CursorState{{3, 2}, true}));
    EXPECT_EQ(p.text, " \r\n");
}

TEST_F(EditorViewTest, ANarrowWindowHasNoStatusText) {
    // The width is rightEdge - leftCol, here 22 - 2 = 20. One column more is enough for the status
    // text, as the second half shows.
    p.rightEdge = 22;  // 20 columns
    edit("<Ins><Esc>");
    EXPECT_EQ(cp437ToUtf8(cells(25).substr(0, 22)), "╘" + repeated("═", 20) + "╛");
    p = bulletinParameters();
    p.rightEdge = 23;  // 21 columns
    edit("<Esc>");
    // The 22 characters start at column 5 and run to column 26, over the corner in column 23. It
    // says Ovr because the Ins of the first session still holds, although p was set up anew.
    EXPECT_EQ(cp437ToUtf8(cells(25).substr(0, 26)), "╘═══(Ovr)(Norm)(Pad)(Edit)");
}

TEST_F(EditorViewTest, LongLinesAndTheSidewaysView) {
    std::string digits = repeated("0123456789", 10);
    p = bulletinParameters(digits + "\r\nshort\r\n\r\n" + digits.substr(0, 12) + "\r\n");
    edit("<Esc>");
    EXPECT_EQ(windowRow(3), digits.substr(0, 76));
    EXPECT_EQ(windowRow(4), "short");

    // p keeps the text and the code abandoned from the first call, so this second call draws the
    // scrolled view and handles only the Esc.
    p.viewOffset = 10;
    edit("<Esc>");
    EXPECT_EQ(windowRow(3), digits.substr(10, 76));
    EXPECT_EQ(windowRow(4), "");
    EXPECT_EQ(windowRow(5), "");
    // The fourth line has 12 characters, and an offset of 10 leaves the last two. "short" is
    // shorter than the offset, so its row is blank.
    EXPECT_EQ(windowRow(6), "01");
}

TEST_F(EditorViewTest, RowsBelowTheTextAreBlankInTheTextColours) {
    // A character and colour that the editor does not use here make a cell it failed to paint
    // stand out.
    for (int row = 1; row <= 25; ++row)
        for (int col = 1; col <= 80; ++col) machine.screen.setCell(row, col, {'#', 0x4E});
    p = bulletinParameters("one\r\ntwo\r\n");
    edit("<Esc>");
    EXPECT_EQ(windowRow(3), "one");
    EXPECT_EQ(windowRow(4), "two");
    for (int row = 3; row <= 24; ++row)
        for (int col = 2; col <= 77; ++col) {
            ASSERT_EQ(machine.screen.cell(row, col).attr, 19);
            if (row > 4) {
                ASSERT_EQ(machine.screen.cell(row, col).ch, ' ');
            }
        }
    EXPECT_EQ(cells(1), std::string(80, '#'));  // outside the frame nothing is touched
}

TEST_F(EditorViewTest, PcGlyphsAreShownNotActedOn) {
    // The literals are split because \x takes all the hex digits that follow, so "\x01b" would be
    // read as one character. The length 8 counts four letters and four control bytes.
    p = bulletinParameters(std::string("a\x01" "b\x08" "c\x0c" "d\x07", 8));
    edit("<Esc>");
    EXPECT_EQ(cp437ToUtf8(windowRow(3)), "a☺b◘c♀d•");
    // Backspace, form feed and bell show as glyphs in the row of their line; had one moved the
    // cursor, the rest would stand elsewhere.
    EXPECT_EQ(windowRow(4), "");
}

TEST_F(EditorViewTest, TheCursorIsBroughtIntoTheWindowAndOntoTheText) {
    // 30 lines fill the 22 rows, so the cursor is only brought inside the window's limits. With
    // two short lines the text ends in row 4, and the column is cut to the line's end: 2 + 2 = 4
    // for "de" and 2 + 3 = 5 for "abc".
    const struct {
        int row, col;
        std::string text;
        ScreenPos expected;
    } cases[] = {
        {0, 0, numberedLines(30), {3, 2}},
        {99, 99, numberedLines(30), {24, 78}},  // a column beyond the window becomes the right edge
        {20, 60, "abc\r\nde\r\n", {4, 4}},      // the text ends inside the window
        {3, 60, "abc\r\nde\r\n", {3, 5}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text.substr(0, 10));
        p = bulletinParameters(c.text);
        p.cursorRow = c.row;
        p.cursorCol = c.col;
        edit("<Esc>");
        EXPECT_EQ(cursor(), c.expected);
        // The cursor in the parameters and the one on the machine have to agree.
        EXPECT_EQ(machine.console.cursor(), c.expected);
    }
}

TEST_F(EditorViewTest, TheFullScreenViewUsesRowsTwoToTwentyFour) {
    machine.console.locate(1, 1);
    // Puts text in row 1, which the full screen view has to leave alone both when it opens and
    // when it closes.
    machine.console.print(" Commands:");
    // 93 characters, more than the 80 columns of the full screen view, so the first row is cut at
    // the screen's edge.
    std::string longLine = "L" + repeated("-", 89) + "END";
    p = bulletinParameters(longLine + "\r\n" + numberedLines(30));
    Editor editor(machine, keys, p);
    editor.enter();
    terminal.type("<F5>");
    // pass() handles F5 and stays in the session; the window is drawn by the RedrawWindow() that
    // follows.
    ASSERT_TRUE(editor.pass());
    editor.RedrawWindow();
    EXPECT_TRUE(editor.zoomed());
    EXPECT_EQ((std::array{p.topRow, p.leftCol, p.bottomRow, p.rightEdge}), (std::array{2, 1, 24, 81}));
    EXPECT_EQ(screenRow(1), " Commands:");
    EXPECT_EQ(cells(2), longLine.substr(0, 80));
    EXPECT_EQ(screenRow(3), "line 1");
    EXPECT_EQ(screenRow(24), "line 22");
    for (int col = 1; col <= 80; ++col) EXPECT_EQ(attrAt(24, col), 19);
    // Row 25 still shows the frame's bottom with the status text until a lock state changes.
    EXPECT_EQ(cp437ToUtf8(cells(25).substr(0, 26)), "╘═══(Ins)(Norm)(Pad)(Edit)");
    EXPECT_EQ(cursor(), (ScreenPos{2, 1}));

    // A lock change writes the status text in row 25 from column 1, over the old bottom edge.
    terminal.changeLocks({false, false, true});
    terminal.type("x");
    ASSERT_TRUE(editor.pass());
    // The new text covers columns 1 to 22. The old one started at column 5, so its last four
    // characters, "dit)", still stand in columns 23 to 26.
    EXPECT_EQ(cp437ToUtf8(cells(25).substr(0, 26)), "(Ins)(Norm)(Pad)(ScLk)dit)");
    for (int col = 1; col <= 22; ++col) EXPECT_EQ(attrAt(25, col), 25);

    terminal.type("<F5>");
    ASSERT_TRUE(editor.pass());
    EXPECT_FALSE(editor.zoomed());
    editor.RedrawWindow();
    // The status says Edit although scroll lock is on by now, because the screen kept from before
    // the view is put back as it was.
    expectBulletinFrame(machine.screen, "(Ins)(Norm)(Pad)(Edit)");  // the screen from before the view
    // The x was typed in the full screen view at the start of the line, so it takes one of the 76
    // columns and 75 of the old line remain.
    EXPECT_EQ(windowRow(3), "x" + longLine.substr(0, 75));
    EXPECT_EQ(screenRow(1), " Commands:");
}

TEST_F(EditorViewTest, FullScreenViewOnAndOffKeepsTheCursorOnTheSameCharacter) {
    std::string text;
    // Each line has 1 + 100 characters and a CR LF, 103 bytes in all, which the expected topOffset
    // below counts in.
    for (int i = 1; i <= 40; ++i) text += std::to_string(i % 10) + repeated("abcdefghij", 10) + "\r\n";
    // The character under the cursor is viewOffset + column - leftCol. After End in the full
    // screen view that is 101, the end of the line; back in the normal window, column 78 with
    // offset 25 gives 25 + 78 - 2 = 101 again.
    const struct {
        std::string keys;
        ScreenPos start;
        ScreenPos end;
        int viewOffset;
        int topLine;  // the line in the window's first row, from 0
    } cases[] = {
        {"<F5><F5>", {10, 20}, {10, 20}, 0, 0},
        {"<F5><End><F5>", {10, 20}, {10, 78}, 25, 0},  // scrolled sideways in the view
        {"<F5>" + repeated("<Down>", 22) + "<F5>", {3, 2}, {24, 2}, 0, 1},  // below the normal window
        {"<F5>" + repeated("<Right>", 5) + "<F5>", {5, 77}, {5, 78}, 4, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.keys);
        p = bulletinParameters(text);
        p.cursorRow = c.start.row;
        p.cursorCol = c.start.col;
        edit(c.keys + "<Esc>");
        EXPECT_EQ(cursor(), c.end);
        EXPECT_EQ(p.viewOffset, c.viewOffset);
        EXPECT_EQ(p.topOffset, 1 + c.topLine * 103);
        EXPECT_EQ((std::array{p.topRow, p.leftCol, p.bottomRow, p.rightEdge}), (std::array{3, 2, 24, 78}));
    }
}

TEST_F(EditorViewTest, LeavingWithEscInTheFullScreenViewRedrawsTheCallersWindow) {
    p = bulletinParameters(numberedLines(3));
    // There is no second F5, so the end of the editor itself has to bring back the window. The
    // cursor was in row 4 of the view and belongs in row 5 of the window, as the view starts one
    // row higher.
    edit("<F5><Down><Down>x<Esc>");
    EXPECT_EQ(p.editCode, edit_code::abandoned);
    EXPECT_EQ((std::array{p.topRow, p.leftCol, p.bottomRow, p.rightEdge}), (std::array{3, 2, 24, 78}));
    expectBulletinFrame(machine.screen, "(Ins)(Norm)(Pad)(Edit)");
    EXPECT_EQ(windowRow(3), "line 1");
    EXPECT_EQ(windowRow(5), "xline 3");
    EXPECT_EQ(cursor(), (ScreenPos{5, 3}));
    // Three bytes, because screenRow() gives UTF-8 and the corner takes three bytes there.
    EXPECT_EQ(screenRow(2).substr(0, 3), "╒");
}

TEST_F(EditorViewTest, LeavingTheFullScreenViewAtTheEndDrawsTheStatusAnew) {
    // F5 brings back the screen from before the view; the end of the editor also writes the
    // lock states as they are now.
    terminal.type("<F5>");
    // The change comes while the full screen view is open, so the screen kept by F5 still says
    // Norm; Caps can appear only if the status is written again at the end.
    terminal.changeLocks({true, false, false});
    terminal.type("<Esc>");
    EditText(machine, keys, p);
    expectBulletinFrame(machine.screen, "(Ins)(Caps)(Pad)(Edit)");
    EXPECT_EQ(windowRow(3), "");
}

}  // namespace
}  // namespace dezidu::testing
