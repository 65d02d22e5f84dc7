// The editing keys: typing with insert and overwrite and word wrap, Tab, Enter, Backspace, Del,
// ^Y and ^U, and the text and cursor each leaves.
#include "editor_fixture.hpp"
#include "support/repeated.hpp"

namespace dezidu::testing {
namespace {

using EditorEditingTest = EditorTest;

// A text long enough to fill the window, so that the cursor may stand beyond a line's end.
const std::string kFill = numberedLines(30);

// Positions are screen positions, not text columns. The window starts at row 3, column 2, so {3,
// 4} is text column 2 of the first line while the view is not scrolled. A wrapColumn of 0 turns
// word wrap off.
struct EditCase {
    const char* name;
    std::string text;
    ScreenPos start;
    std::string keys;  // "<Ins>" first switches to overwrite
    std::string expected;
    ScreenPos end;
    int wrapColumn = 70;
};

// Each case gets its own front end, machine and key reader, so overwrite mode, deleted lines or
// unread keys cannot carry over from one case to the next.
void runCases(const std::vector<EditCase>& cases) {
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        HeadlessFrontEnd front;
        Platform box(front);
        KeyReader reader(box.keyboard);
        auto q = bulletinParameters(c.text);
        q.wrapColumn = c.wrapColumn;
        q.cursorRow = c.start.row;
        q.cursorCol = c.start.col;
        // The whole script is queued before the call because EditText returns only when a key ends
        // it. Esc does that and keeps the edits in q.text, which is why the text can be compared
        // afterwards.
        front.type(c.keys + "<Esc>");
        EditText(box, reader, q);
        EXPECT_EQ(q.text, c.expected);
        EXPECT_EQ((ScreenPos{q.cursorRow, q.cursorCol}), c.end);
        EXPECT_EQ(q.editCode, edit_code::abandoned);
        // The error trap sounds a tone for a step that fails, so silence shows that the expected
        // text did not come about through a skipped step.
        EXPECT_TRUE(front.tones().empty());
    }
}

TEST_F(EditorEditingTest, Typing) {
    // An empty text is given a line of one blank, which insert mode pushes along: hence "abc " in
    // the first case. Typing beyond a line's end pads the gap: {3, 7} is text column 5, so "ab"
    // gets three blanks before the x. The literal "\x84\xFF" "c" is split because the c would
    // otherwise be read as part of the hex escape.
    runCases({
        {"into an empty call", "", {0, 0}, "abc", "abc \r\n", {3, 5}},
        {"insert in a line", "abcd\r\n", {3, 4}, "XY", "abXYcd\r\n", {3, 6}},
        {"overwrite in a line", "abcd\r\n", {3, 4}, "<Ins>XY", "abXY\r\n", {3, 6}},
        {"overwrite at the end appends", "abcd\r\n", {3, 5}, "<Ins>XYZ", "abcXYZ\r\n", {3, 8}},
        {"overwrite never joins lines", "ab\r\ncd\r\n", {3, 3}, "<Ins>b!", "ab!\r\ncd\r\n", {3, 5}},
        {"three columns beyond the end", "ab\r\n" + kFill, {3, 7}, "x", "ab   x\r\n" + kFill, {3, 8}},
        {"overwrite beyond the end", "ab\r\n" + kFill, {3, 5}, "<Ins>x", "ab x\r\n" + kFill, {3, 6}},
        {"at the last column the view scrolls", repeated("a", 75) + "\r\n", {3, 77}, "bc", repeated("a", 75) + "bc\r\n", {3, 77}, 0},
        {"a control glyph in the text is typed over", std::string("a\x01z\r\n"), {3, 3}, "<Ins>b", "abz\r\n", {3, 4}},
        // The characters of CP437 above ASCII go into the text as their bytes.
        {"CP437 characters", "\r\n", {3, 2}, "<x82><x81><xE1><xAB><xB0>", "\x82\x81\xE1\xAB\xB0\r\n", {3, 7}},
        {"CP437 characters overwrite", "abc\r\n", {3, 2}, "<Ins><x84><xFF>", "\x84\xFF" "c\r\n", {3, 4}},
    });
}

TEST_F(EditorEditingTest, WordWrap) {
    const std::string words = repeated("word ", 14);  // 70 characters, blanks at 4, 9, ... 69
    // Wrapping starts with a character typed at text column 71 or later. In the second case x
    // lands on 70 and stays, y lands on 71; the line breaks at its last blank, 69, which is
    // dropped, and "xy" moves down with the cursor behind it. With no blank to break at, the word
    // stays whole and the cursor goes on to the next line. The 8 * 9 + 9 * 12 bytes of kFill are
    // its first 21 lines, which puts `words` on row 24.
    runCases({
        {"column 70 stays on its line", words + "\r\n", {3, 72}, "x", words + "x\r\n", {3, 73}},
        {"column 71 wraps at the last blank", words + "\r\n", {3, 72}, "xy",
         words.substr(0, 69) + "\r\nxy\r\n", {4, 4}},
        {"a wrap in a line's middle takes the rest along", words + "tail\r\n", {3, 73}, "Q",
         words.substr(0, 69) + "\r\ntQail\r\n", {4, 4}},
        {"a blank past the margin ends the line", repeated("a", 71) + "\r\n", {3, 73}, " ",
         repeated("a", 71) + "\r\n\r\n", {4, 2}},
        {"a word with no blank before it is not broken", repeated("a", 71) + "\r\nnext\r\n", {3, 73}, "b",
         repeated("a", 71) + "b\r\nnext\r\n", {4, 2}},
        {"a first line starting with a blank", " " + repeated("b", 70) + "\r\n", {3, 73}, "c",
         "\r\n" + repeated("b", 70) + "c\r\n", {4, 73}},
        {"typing beyond the end past the margin breaks at the padding", "ab\r\n" + kFill, {3, 75}, "z",
         "ab" + repeated(" ", 70) + "\r\nz\r\n" + kFill, {4, 3}},
        {"overwrite wraps the same way", words + "tail\r\n", {3, 73}, "<Ins>Q",
         words.substr(0, 69) + "\r\ntQil\r\n", {4, 4}},
        {"a wrap in the last row scrolls", kFill.substr(0, 8 * 9 + 9 * 12) + words + "\r\n", {24, 72}, "xy",
         kFill.substr(0, 8 * 9 + 9 * 12) + words.substr(0, 69) + "\r\nxy\r\n", {24, 4}},
    });
}

// On the text's last line there is no next line for the cursor: a new empty one is opened below
// the long word, and what is typed next follows the word in order, in either mode.
TEST_F(EditorEditingTest, ALongWordOnTheLastLineOpensANewLineBelowIt) {
    // The b, at text column 71, still joins the long word; only the c goes to the new line.
    // Characters right of the cursor stay with the word: insert keeps all four, overwrite loses
    // the one that the b replaces.
    runCases({
        {"insert at the line's end", repeated("a", 71) + "\r\n", {3, 73}, "bc", repeated("a", 71) + "b\r\nc\r\n", {4, 3}},
        {"overwrite at the line's end", repeated("a", 71) + "\r\n", {3, 73}, "<Ins>bc", repeated("a", 71) + "b\r\nc\r\n", {4, 3}},
        {"insert inside the line", repeated("a", 75) + "\r\n", {3, 73}, "bc",
         repeated("a", 71) + "b" + repeated("a", 4) + "\r\nc\r\n", {4, 3}},
        {"overwrite inside the line", repeated("a", 75) + "\r\n", {3, 73}, "<Ins>bc",
         repeated("a", 71) + "b" + repeated("a", 3) + "\r\nc\r\n", {4, 3}},
        {"in the last row the window scrolls", kFill.substr(0, 8 * 9 + 9 * 12) + repeated("a", 71) + "\r\n", {24, 73}, "bc",
         kFill.substr(0, 8 * 9 + 9 * 12) + repeated("a", 71) + "b\r\nc\r\n", {24, 3}},
    });
    const std::string url = "https://example.com/a/very/long/url/that/goes/on/and/on/and/on/and/on/forever/index.html";
    for (bool overwrite : {false, true}) {
        SCOPED_TRACE(overwrite ? "overwrite" : "insert");
        // The run before left its text and cursor in p.
        p = bulletinParameters();
        edit(std::string(overwrite ? "<Ins>" : "") + url + " end<Esc>");
        // Typed into an empty call: its blank stays behind the cursor in insert mode.
        EXPECT_EQ(p.text, url.substr(0, 72) + (overwrite ? "" : " ") + "\r\n" + url.substr(72) + " end\r\n");
    }
}

TEST_F(EditorEditingTest, WrapsWithTheNewLineStartingFarRightKeepTheCursorInTheWindow) {
    // A blank 100 columns back: the cursor goes after the typed character on the new line,
    // with the view scrolled so that it stays inside the window.
    p = bulletinParameters(" " + repeated("b", 100) + "\r\n" + kFill);
    p.cursorRow = 3;
    p.cursorCol = 77;
    // Text column = cursorCol - leftCol + viewOffset, here 77 - 2 + 26 = 101.
    p.viewOffset = 26;  // text column 101, the line's end
    edit("c<Esc>");
    EXPECT_EQ(p.text, "\r\n" + repeated("b", 100) + "c\r\n" + kFill);
    EXPECT_EQ(cursor(), (ScreenPos{4, 77}));
    EXPECT_EQ(p.viewOffset, 26);  // text column 101, right after the c
}

TEST_F(EditorEditingTest, WordWrapIsOffForAMarginOfZero) {
    p = bulletinParameters(repeated("a ", 40) + "\r\n");
    // With the margin at 70, the x typed at text column 80 would break the line at the blank in
    // column 79.
    p.wrapColumn = 0;
    p.cursorRow = 3;
    p.cursorCol = 78;
    edit("<End>xyz<Esc>");
    EXPECT_EQ(p.text, repeated("a ", 40) + "xyz\r\n");
}

TEST_F(EditorEditingTest, Tab) {
    // Tab types blanks up to the next multiple of 8: three from column 5, a full eight from column
    // 8. From column 68 it needs four; the fourth falls on column 71, past the margin, so it ends
    // the line instead of being kept.
    runCases({
        {"at column 5", "abcde\r\n", {3, 7}, "<Tab>", "abcde   \r\n", {3, 10}},
        {"at column 8", "abcdefgh\r\n", {3, 10}, "<Tab>", "abcdefgh        \r\n", {3, 18}},
        {"at column 0", "x\r\n", {3, 2}, "<Tab>", "        x\r\n", {3, 10}},
        {"overwrites in overwrite mode", "abcdefghij\r\n", {3, 4}, "<Ins><Tab>", "ab      ij\r\n", {3, 10}},
        {"its blanks wrap like typed ones", repeated("a", 68) + "\r\n", {3, 70}, "<Tab>",
         repeated("a", 68) + "   \r\n\r\n", {4, 2}},
    });
    p = bulletinParameters("abc\r\n");
    edit("<Tab><Esc>");
    // The key reader outlives the call, so a blank left over from Tab would be read as typing by
    // the next reader of keys.
    EXPECT_EQ(keys.pendingKeys(), "");
}

TEST_F(EditorEditingTest, Enter) {
    // Beyond a line's end Enter adds no padding, unlike typing. The 189 bytes of kFill are its
    // first 22 lines, those that fill rows 3 to 24.
    runCases({
        {"at the start of a line", "one\r\ntwo\r\n", {4, 2}, "<Enter>", "one\r\n\r\ntwo\r\n", {5, 2}},
        {"at the end of a line", "one\r\ntwo\r\n", {4, 5}, "<Enter>", "one\r\ntwo\r\n\r\n", {5, 2}},
        {"in the middle", "one\r\ntwo\r\n", {3, 3}, "<Enter>", "o\r\nne\r\ntwo\r\n", {4, 2}},
        {"beyond the end opens an empty line", "ab\r\n" + kFill, {3, 9}, "<Enter>", "ab\r\n\r\n" + kFill, {4, 2}},
        {"in a scrolled view", repeated("x", 100) + "\r\n", {3, 77}, "<End><Left><Enter>",
         repeated("x", 99) + "\r\nx\r\n", {4, 2}},
        {"in the last row scrolls", kFill, {24, 9}, "<Enter>", kFill.substr(0, 189) + "\r\n" + kFill.substr(189), {24, 2}},
    });
}

TEST_F(EditorEditingTest, EnterInTheLastRowShowsTheNewLine) {
    p = bulletinParameters(kFill);
    p.cursorRow = 24;
    p.cursorCol = 9;  // after "line 22"
    edit("<Enter>new<Esc>");
    EXPECT_EQ(p.topOffset, 9);
    EXPECT_EQ(windowRow(3), "line 2");
    EXPECT_EQ(windowRow(23), "line 22");
    EXPECT_EQ(windowRow(24), "new");
}

TEST_F(EditorEditingTest, BackspaceAndDel) {
    // Backspace never joins lines, not even at the left edge; only Del does. Beyond the end,
    // Backspace just moves, and Del pulls the next line up to the real end of the text without
    // padding, leaving the cursor where it was.
    runCases({
        {"backspace at the left edge", "abc\r\ndef\r\n", {4, 2}, "<BS>", "abc\r\ndef\r\n", {4, 2}},
        {"backspace after the last character", "abc\r\n", {3, 5}, "<BS>", "ab\r\n", {3, 4}},
        {"backspace in the middle", "abc\r\n", {3, 3}, "<BS>", "bc\r\n", {3, 2}},
        {"backspace beyond the end only moves", "ab\r\n" + kFill, {3, 7}, "<BS>", "ab\r\n" + kFill, {3, 6}},
        {"del in the middle", "abc\r\n", {3, 3}, "<Del>", "ac\r\n", {3, 3}},
        {"del at the end joins the next line", "abc\r\ndef\r\n", {3, 5}, "<Del>", "abcdef\r\n", {3, 5}},
        {"del at the end of the last line", "abc\r\n", {3, 5}, "<Del>", "abc\r\n", {3, 5}},
        {"del beyond the end joins at the end", "ab\r\n" + kFill, {3, 9}, "<Del>", "abline 1\r\n" + kFill.substr(8), {3, 9}},
        {"del joins an empty line", "ab\r\n\r\ncd\r\n", {3, 4}, "<Del>", "ab\r\ncd\r\n", {3, 4}},
    });
}

TEST_F(EditorEditingTest, BackspaceAtTheLeftEdgeOfAScrolledViewScrollsBackAndDeletes) {
    p = bulletinParameters("0123456789\r\n" + kFill);
    p.cursorRow = 3;
    p.cursorCol = 2;
    p.viewOffset = 5;
    edit("<BS><Esc>");
    // Cursor column 2 with a view offset of 5 is text column 5, so the character before it, the 4,
    // goes. The cursor cannot move further left; the view does instead.
    EXPECT_EQ(p.text, "012356789\r\n" + kFill);
    EXPECT_EQ(cursor(), (ScreenPos{3, 2}));
    EXPECT_EQ(p.viewOffset, 4);
}

TEST_F(EditorEditingTest, DeleteAndUndeleteLines) {
    // ^Y takes a line with its line end, and ^U inserts both at the cursor, which is why "xy" put
    // back inside "abcd" splits it. The last deleted comes back first. Byte 1 closes each entry of
    // the undo stack, so a line that contains one is cut there and takes two ^U to return.
    runCases({
        {"^Y on the only line leaves an empty line", "abc\r\n", {3, 3}, "<^Y>", "\r\n", {3, 2}},
        {"^U then restores it above the empty line", "abc\r\n", {3, 3}, "<^Y><^U>", "abc\r\n\r\n", {3, 2}},
        {"three deletes and three undeletes", "1\r\n2\r\n3\r\n4\r\n", {3, 2}, "<^Y><^Y><^Y><^U><^U><^U>",
         "1\r\n2\r\n3\r\n4\r\n", {3, 2}},
        {"the next line moves up under the cursor", "one\r\ntwo\r\nthree\r\n", {4, 4}, "<^Y>", "one\r\nthree\r\n", {4, 4}},
        {"^U inside a line splits it", "xy\r\nabcd\r\n", {3, 2}, "<^Y><Right><Right><^U>", "abxy\r\ncd\r\n", {3, 4}},
        {"^U beyond the end puts the line back at the end", "zz\r\nab\r\n" + kFill, {3, 2},
         "<^Y><Right><Right><Right><Right><^U>", "abzz\r\n\r\n" + kFill, {3, 6}},
        {"^U with nothing deleted", "abc\r\n", {3, 3}, "<^U>", "abc\r\n", {3, 3}},
        {"a line holding byte 1 comes back in two pieces", std::string("a\x01" "b\r\nz\r\n"), {3, 2},
         "<^Y><^U>", "az\r\n", {3, 2}},
        {"... and the second piece with the line end", std::string("a\x01" "b\r\nz\r\n"), {3, 2},
         "<^Y><^U><^U>", "b\r\naz\r\n", {3, 2}},
        {"^Y of a line scrolled out of view", repeated("q", 90) + "\r\nnext\r\n", {3, 2}, "<End><^Y>", "next\r\n", {3, 6}},
    });
}

TEST_F(EditorEditingTest, TheUndoStackHoldsDeletedLinesNewestFirst) {
    p = bulletinParameters("one\r\ntwo\r\n");
    // Driven by hand, one key to a pass, because the undo stack belongs to the Editor and does not
    // come back in the parameters.
    Editor editor(machine, keys, p);
    editor.enter();
    for (auto key : {"<^Y>", "<^Y>"}) {
        terminal.type(key);
        ASSERT_TRUE(editor.pass());
    }
    EXPECT_EQ(editor.undoStack(), "two\r\n\x01one\r\n\x01");
    EXPECT_EQ(p.text, "\r\n");
}

TEST_F(EditorEditingTest, KeysOutsideTheTableChangeNothing) {
    // The two <Ins> cancel each other out, so the case also ends in the mode it began in.
    runCases({
        {"function, control and other bytes", "abc\r\n", {3, 3}, "<F1><F10><^A><^Z><x7F><Ins><Ins>", "abc\r\n", {3, 3}},
        {"shift-tab and the keypad centre", "abc\r\n", {3, 3}, "<x00><x0F>", "abc\r\n", {3, 3}},
    });
}

TEST_F(EditorEditingTest, EscLeavesTheChangesAndWritesNothing) {
    p = bulletinParameters("old\r\n");
    edit("new <Esc>");
    EXPECT_EQ(p.editCode, edit_code::abandoned);
    // Abandoning does not roll back p.text; a caller has to go by editCode to know that the edits
    // were not saved.
    EXPECT_EQ(p.text, "new old\r\n");
    EXPECT_FALSE(fileExists("DEZIDU.TMP"));
    EXPECT_EQ(p.fileName, "DEZIDU.TMP");
}

}  // namespace
}  // namespace dezidu::testing
