// The text model at its edges: a first row past the text's end, and line ends that are not
// CR LF pairs. The cursor stays in the window, CurrentLine is the line under it, no byte is lost.
#include "editor/text_lines.hpp"
#include "editor_fixture.hpp"
#include "platform/machine/cp437.hpp"

namespace dezidu::testing {
namespace {

class TextModelTest : public EditorTest {
protected:
    // Presses the keys one at a time and redraws after the last.
    void press(Editor& editor, std::string_view script) {
        terminal.type(script);
        while (terminal.keysLeft() > 0 || !keys.pendingKeys().empty()) ASSERT_TRUE(editor.pass());
        editor.RedrawWindow();
    }
};

TEST_F(TextModelTest, AFirstRowPastTheEndShowsTheLastLine) {
    for (int topOffset : {1000, 41, 40}) {  // the text is 40 bytes; 40 is its final LF
        SCOPED_TRACE(topOffset);
        p = bulletinParameters(numberedLines(5));
        p.topOffset = topOffset;
        p.cursorRow = 10;
        Editor editor(machine, keys, p);
        editor.enter();
        editor.RedrawWindow();
        EXPECT_EQ(p.topOffset, 33);
        EXPECT_EQ(cursor(), (ScreenPos{3, 2}));
        EXPECT_EQ(editor.currentLine(), (CurrentLine{33, 6, 39}));
        EXPECT_EQ(editor.lastTextRow(), 3);
        EXPECT_EQ(windowRow(3), "line 5");
    }
}

TEST_F(TextModelTest, DeletingTheLastLineFromTheFirstRow) {
    p = bulletinParameters(numberedLines(3));
    p.topOffset = 17;
    p.cursorRow = 3;
    p.cursorCol = 6;
    Editor editor(machine, keys, p);
    editor.enter();
    press(editor, "<^Y>");
    EXPECT_EQ(p.text, numberedLines(2));
    EXPECT_EQ(p.topOffset, 9);
    EXPECT_EQ(cursor(), (ScreenPos{3, 6}));
    EXPECT_EQ(editor.currentLine(), (CurrentLine{9, 6, 15}));
    press(editor, "!<^U>");
    EXPECT_EQ(p.text, "line 1\r\nline!line 3\r\n 2\r\n");
}

TEST_F(TextModelTest, LineEndsThatAreNotPairs) {
    const std::string text = "one\rtwo\nthree\r\rfour\r\n";
    p = bulletinParameters(text);
    Editor editor(machine, keys, p);
    editor.enter();
    editor.RedrawWindow();
    // A CR alone ends a line; an LF alone is a character of its line.
    EXPECT_EQ(windowRow(3), "one");
    EXPECT_EQ(cp437ToUtf8(windowRow(4)), "two◙three");
    EXPECT_EQ(windowRow(5), "");
    EXPECT_EQ(windowRow(6), "four");
    EXPECT_EQ(editor.lastTextRow(), 6);

    const CurrentLine lines[] = {{1, 3, 4}, {5, 9, 14}, {15, 0, 15}, {16, 4, 20}};
    for (const auto& line : lines) {
        EXPECT_EQ(editor.currentLine(), line);
        press(editor, "<Down>");
    }
    // Deleting a line and bringing it back gives every byte back.
    press(editor, "<Home><Home>");
    for (int row = 0; row < 3; ++row) {
        press(editor, "<^Y><^U><Down>");
        EXPECT_EQ(p.text, text) << row;
    }
    // Scrolling up steps over each kind of line end.
    p.topOffset = 16;
    p.cursorRow = 3;
    p.cursorCol = 2;
    press(editor, "<Up>");
    EXPECT_EQ(p.topOffset, 15);
    press(editor, "<Up>");
    EXPECT_EQ(p.topOffset, 5);
    press(editor, "<Up>");
    EXPECT_EQ(p.topOffset, 1);
    // Del at the end of a line joins at its CR alone; Enter splits with CR LF.
    press(editor, "<End><Del>");
    EXPECT_EQ(p.text, "onetwo\nthree\r\rfour\r\n");
    press(editor, "<Home><Right><Enter>");
    EXPECT_EQ(p.text, "o\r\nnetwo\nthree\r\rfour\r\n");
    // A last line ended by a CR alone gets its LF; the ^Y of it then leaves no extra line.
    press(editor, "<PgDn><Down><Down><Down><^Y>");
    EXPECT_EQ(p.text, "o\r\nnetwo\nthree\r\r\n");
}

TEST_F(TextModelTest, LineHelpers) {
    using namespace text_lines;
    const std::string text = "ab\r\n\r\ncd\rx\r\n";
    EXPECT_EQ(findLineEnd(text, 1), 3);
    EXPECT_EQ(findLineEnd(text, 4), 5);
    EXPECT_EQ(findLineEnd(text, 13), 0);
    EXPECT_EQ(findLineEnd(text, 99), 0);
    EXPECT_EQ(nextLineStart(text, 3), 5);
    EXPECT_EQ(nextLineStart(text, 9), 10);
    const struct {
        int lineStart, previous;
    } cases[] = {{1, 1}, {5, 1}, {7, 5}, {10, 7}, {13, 10}};
    for (const auto& c : cases) EXPECT_EQ(previousLineStart(text, c.lineStart), c.previous) << c.lineStart;
}

}  // namespace
}  // namespace dezidu::testing
