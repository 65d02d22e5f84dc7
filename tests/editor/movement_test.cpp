// Cursor movement and scrolling: the cursor, the first line shown and the sideways view after
// movement keys, and the short beep at the ends of the text.
#include "editor_fixture.hpp"
#include "platform/machine/sound.hpp"
#include "support/repeated.hpp"

namespace dezidu::testing {
namespace {

using EditorMovementTest = EditorTest;

// Position of "line n" in numberedLines(): lines 1-9 take 8 bytes, 10-99 take 9.
int startOfLine(int n) { return n <= 10 ? 1 + (n - 1) * 8 : 73 + (n - 10) * 9; }

// Movement cases are compared with this exact record, so a beep of another pitch or length fails.
// The tone for a failed save is a different one.
const ToneRecord kBeep{100, ticks(0.1)};

TEST_F(EditorMovementTest, MovementKeys) {
    // End puts the cursor after the last character and scrolls only if that lies past column 77:
    // 75 characters end at 2 + 75 = 77 with no scrolling, 76 need a view offset of 1, and 100 need
    // 25.
    const struct {
        const char* name;
        std::string text;
        ScreenPos start;
        // Byte position, counted from 1, of the first line shown, and the number of columns
        // scrolled away on the left. Three lines "a", "" and "" take 7 bytes, so the line after
        // them starts at 8.
        int topOffset, viewOffset;
        std::string keys;
        ScreenPos end;
        int endTopOffset, endViewOffset;
        // A beep is expected for Up on the first line, and for Down on the last line when it
        // stands in the window's last row. Down below a text that ends higher up stays silent.
        int beeps;
    } cases[] = {
        {"up in the first row at the start", numberedLines(30), {3, 2}, 1, 0, "<Up>", {3, 2}, 1, 0, 1},
        {"up scrolls", numberedLines(30), {3, 2}, startOfLine(3), 0, "<Up>", {3, 2}, startOfLine(2), 0, 0},
        {"down scrolls in the last row", numberedLines(30), {24, 2}, 1, 0, "<Down>", {24, 2}, startOfLine(2), 0, 0},
        {"down at the last line in the last row", numberedLines(22), {24, 2}, 1, 0, "<Down>", {24, 2}, 1, 0, 1},
        {"down past the last line inside the window", numberedLines(3), {5, 2}, 1, 0, "<Down>", {5, 2}, 1, 0, 0},
        {"down keeps a column beyond the line", numberedLines(30), {3, 40}, 1, 0, "<Down><Down>", {5, 40}, 1, 0, 0},
        {"right at the last column scrolls", numberedLines(30), {3, 77}, 1, 0, "<Right><Right><Right>", {3, 77}, 1, 3, 0},
        {"right moves", numberedLines(30), {3, 2}, 1, 0, "<Right>", {3, 3}, 1, 0, 0},
        {"left at the edge unscrolled", numberedLines(30), {4, 2}, 1, 0, "<Left>", {4, 2}, 1, 0, 0},
        {"left at the edge scrolled", numberedLines(30), {4, 2}, 1, 2, "<Left>", {4, 2}, 1, 1, 0},
        {"left moves", numberedLines(30), {4, 5}, 1, 0, "<Left>", {4, 4}, 1, 0, 0},
        {"home in a line", numberedLines(30), {5, 30}, startOfLine(3), 4, "<Home>", {5, 2}, startOfLine(3), 0, 0},
        {"home twice", numberedLines(30), {5, 30}, startOfLine(3), 4, "<Home><Home>", {3, 2}, 1, 0, 0},
        {"end on an empty line", "\r\n" + numberedLines(30), {3, 40}, 1, 3, "<End>", {3, 2}, 1, 0, 0},
        {"end on a short line", numberedLines(30), {3, 40}, 1, 3, "<End>", {3, 8}, 1, 0, 0},
        {"end on a line as wide as the window", repeated("w", 76) + "\r\n" + numberedLines(30), {3, 2}, 1, 0, "<End>", {3, 77}, 1, 1, 0},
        {"end on a line one narrower", repeated("w", 75) + "\r\n" + numberedLines(30), {3, 2}, 1, 0, "<End>", {3, 77}, 1, 0, 0},
        {"end on a long line", repeated("w", 100) + "\r\n" + numberedLines(30), {3, 2}, 1, 0, "<End>", {3, 77}, 1, 25, 0},
        {"page down", numberedLines(50), {7, 2}, 1, 0, "<PgDn>", {7, 2}, startOfLine(22), 0, 0},
        {"page down twice", numberedLines(50), {7, 2}, 1, 0, "<PgDn><PgDn>", {7, 2}, startOfLine(43), 0, 0},
        {"page down to the end pulls the cursor up", numberedLines(50), {20, 2}, 1, 0, "<PgDn><PgDn>", {10, 2}, startOfLine(43), 0, 0},
        {"page down with the end inside the window", numberedLines(10), {3, 2}, 1, 0, "<PgDn>", {3, 2}, 1, 0, 0},
        {"page up", numberedLines(50), {3, 2}, startOfLine(43), 0, "<PgUp>", {3, 2}, startOfLine(22), 0, 0},
        {"page up near the start", numberedLines(50), {3, 2}, startOfLine(5), 0, "<PgUp>", {3, 2}, 1, 0, 0},
        {"page up at the start", numberedLines(50), {3, 2}, 1, 0, "<PgUp>", {3, 2}, 1, 0, 0},
        {"up to an empty first line", "\r\n" + numberedLines(30), {3, 2}, 3, 0, "<Up>", {3, 2}, 1, 0, 0},
        {"page up to an empty first line", "\r\n" + numberedLines(30), {3, 2}, 3 + 8 * 4, 0, "<PgUp>", {3, 2}, 1, 0, 0},
        {"up over empty lines", "a\r\n\r\n\r\n" + numberedLines(30), {3, 2}, 8, 0, "<Up><Up><Up>", {3, 2}, 1, 0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A front end, machine and key reader of its own keeps the tones, keys and screen of one
        // case out of the next.
        HeadlessFrontEnd front;
        Platform box(front);
        KeyReader reader(box.keyboard);
        auto q = bulletinParameters(c.text);
        // The cursor and view are set before the call, so a case can begin in the middle of the
        // text without first pressing keys to get there.
        q.cursorRow = c.start.row;
        q.cursorCol = c.start.col;
        q.topOffset = c.topOffset;
        q.viewOffset = c.viewOffset;
        // Esc ends the session; without it the editor would wait for a key that the script does
        // not have.
        front.type(c.keys + "<Esc>");
        EditText(box, reader, q);
        EXPECT_EQ((ScreenPos{q.cursorRow, q.cursorCol}), c.end);
        EXPECT_EQ(q.topOffset, c.endTopOffset);
        EXPECT_EQ(q.viewOffset, c.endViewOffset);
        // The parentheses build a vector of c.beeps equal records. With 0 it is empty, so an
        // unexpected beep fails as well as a missing one.
        EXPECT_EQ(front.tones(), std::vector<ToneRecord>(static_cast<std::size_t>(c.beeps), kBeep));
        EXPECT_EQ(q.text, c.text);  // movement never changes the text
    }
}

TEST_F(EditorMovementTest, TheWindowShowsWhereTheKeysLeftIt) {
    p = bulletinParameters(numberedLines(50));
    edit("<PgDn><Down><Up><Up>" + repeated("<Right>", 80) + "<Esc>");
    // PgDn shows line 22 first; the cursor goes down, back to the first row, and scrolls up one line.
    EXPECT_EQ(p.topOffset, startOfLine(21));
    // 80 presses of Right from column 2 reach the last column and scroll the view by 5.
    EXPECT_EQ(cursor(), (ScreenPos{3, 77}));
    // 75 of the 80 presses bring the cursor from column 2 to 77, and the remaining 5 scroll the
    // view.
    EXPECT_EQ(p.viewOffset, 5);
    EXPECT_EQ(windowRow(3), "21");
    EXPECT_EQ(windowRow(20), "38");
    EXPECT_EQ(windowRow(24), "42");
}

TEST_F(EditorMovementTest, TheCursorIsPulledBackOntoTheTextWhenItEndsInsideTheWindow) {
    p = bulletinParameters("longer line\r\nab\r\n");
    // End stops at column 2 + 11 = 13. Down keeps that column at first, but the text ends inside
    // the window, so the cursor is pulled back to the end of "ab" at 2 + 2 = 4.
    edit("<End><Down><Esc>");
    EXPECT_EQ(cursor(), (ScreenPos{4, 4}));
    // Esc left the code at abandoned, and with that code on entry the editor would handle only a
    // single key, so editing is set again before the next keys.
    p.editCode = edit_code::editing;
    edit("<Down><Down><Esc>");
    EXPECT_EQ(cursor(), (ScreenPos{4, 4}));
    p.editCode = edit_code::editing;
    // Right past the end of the last line is undone in the same way, so the cursor stays at column
    // 4.
    edit("<Right><Right><Esc>");
    EXPECT_EQ(cursor(), (ScreenPos{4, 4}));
    // Covers all three sessions: Down went below the last line, but not from the window's last
    // row, so there is no beep.
    EXPECT_TRUE(terminal.tones().empty());
}

}  // namespace
}  // namespace dezidu::testing
