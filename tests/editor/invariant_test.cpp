// Long random key sessions: after every key the text is whole CR LF lines ending in CR LF, the
// cursor stands in the window on the line CurrentLine names, and a save writes the text as it is.
#include <random>

#include "editor_fixture.hpp"

namespace dezidu::testing {
namespace {

// Holds the weighted key table and one random engine. Both the keys and the session choices made
// through chance() are drawn from that engine, so an extra draw anywhere shifts everything after
// it and a seed then stands for a different run.
class RandomKeys {
public:
    // The standard fixes the numbers mt19937 gives for a seed, but not how
    // uniform_int_distribution maps them, so a failing run repeats with its seed only under the
    // same standard library.
    explicit RandomKeys(unsigned seed) : random_(seed) {}

    std::string next() {
        // The weights add up to 111, so pick lies in 0..110. A pick of 49 passes the first entry
        // (49 - 40 = 9) and the second (9 - 8 = 1), and 1 < 2 makes it a tab.
        int pick = std::uniform_int_distribution<int>(0, total() - 1)(random_);
        for (const auto& entry : kKeys) {
            if (pick < entry.weight) {
                if (!entry.key.empty()) return entry.key;
                return std::string(1, static_cast<char>(std::uniform_int_distribution<int>(32, 126)(random_)));
            }
            pick -= entry.weight;
        }
        // Not reached while total() sums the same table, because pick then falls below some
        // entry's weight; the function still needs a return here.
        return " ";
    }
    bool chance(int percent) { return std::uniform_int_distribution<int>(0, 99)(random_) < percent; }

private:
    struct Entry {
        std::string key;  // empty: a printable character
        int weight;
    };
    // Summed from the table so that an entry can be added without touching next(); a changed
    // weight does alter the keys that a seed produces.
    static int total() {
        int sum = 0;
        for (const auto& entry : kKeys) sum += entry.weight;
        return sum;
    }
    // Every key of the dispatch table, and Ins for overwrite.
    inline static const Entry kKeys[] = {
        {"", 40},
        {" ", 8},
        {"\t", 2},
        {"\r", 5},
        {"\b", 5},
        {extendedKey(scan::Del), 5},
        {"\x19", 3},
        {"\x15", 3},
        {extendedKey(scan::F2), 1},
        {"\x1b", 1},
        {extendedKey(scan::Down), 6},
        {extendedKey(scan::Up), 6},
        {extendedKey(scan::End), 3},
        {extendedKey(scan::Home), 3},
        {extendedKey(scan::Right), 6},
        {extendedKey(scan::Left), 6},
        {extendedKey(scan::PgDn), 2},
        {extendedKey(scan::PgUp), 2},
        {extendedKey(scan::F5), 2},
        {extendedKey(scan::Ins), 2},
    };
    std::mt19937 random_;
};

class InvariantTest : public EditorTest {
protected:
    // A failed ASSERT leaves only this function, not the test, so run() has to ask
    // HasFatalFailure() after calling it.
    void checkAfterKey(const Editor& editor, long keyNumber) {
        SCOPED_TRACE("key " + std::to_string(keyNumber));
        const auto& text = p.text;
        ASSERT_GE(text.size(), 2u);
        ASSERT_EQ(text.substr(text.size() - 2), "\r\n");
        // The text's size stands for "nothing broken"; the loop stops at the first bad byte, and a
        // failure then prints that byte's index.
        std::size_t broken = text.size();
        for (std::size_t i = 0; i < text.size() && broken == text.size(); ++i)
            if ((text[i] == '\r' && text[i + 1] != '\n') || (text[i] == '\n' && text[i - 1] != '\r')) broken = i;
        ASSERT_EQ(broken, text.size()) << "a CR or LF not in a pair";

        const std::array<int, 4> window{p.topRow, p.leftCol, p.bottomRow, p.rightEdge};
        // rightEdge is the column just after the last text column: 78 is the right frame with text
        // in 2 to 77, while 81 in the full screen view lies off the screen and leaves text in 1 to
        // 80.
        ASSERT_EQ(window, editor.zoomed() ? (std::array{2, 1, 24, 81}) : (std::array{3, 2, 24, 78}));
        ASSERT_GE(p.cursorRow, p.topRow);
        ASSERT_LE(p.cursorRow, p.bottomRow);
        ASSERT_GE(p.cursorCol, p.leftCol);
        ASSERT_LE(p.cursorCol, std::min(p.rightEdge, 80));  // on the screen, at most on the right frame
        ASSERT_GE(p.viewOffset, 0);

        // The first row shows the start of a line, and CurrentLine is the line in the cursor's row.
        ASSERT_GE(p.topOffset, 1);
        ASSERT_LT(p.topOffset, static_cast<int>(text.size()));
        // topOffset counts from 1, so the byte before the line is at index topOffset - 2. In
        // "ab\r\ncd\r\n" the second line has topOffset 5, and text[3] is the LF that ends the
        // first.
        ASSERT_TRUE(p.topOffset == 1 || text[static_cast<std::size_t>(p.topOffset) - 2] == '\n');
        auto pos = static_cast<std::size_t>(p.topOffset - 1);
        // Walks one line down for each row above the cursor. A cursor below the text runs pos up
        // to the text's size, where find() gives npos and the assertion reports it.
        for (int row = p.topRow; row < p.cursorRow; ++row) {
            auto cr = text.find('\r', pos);
            ASSERT_NE(cr, std::string::npos) << "the cursor is below the text";
            pos = cr + 2;
        }
        auto cr = text.find('\r', pos);
        ASSERT_NE(cr, std::string::npos) << "the cursor is below the text";
        // Start and end count from 1 and the length leaves out the CR LF. In "ab\r\ncd\r\n" with
        // the cursor one row below the first, pos is 4 and cr is 6, which gives {5, 2, 7}.
        const CurrentLine expected{static_cast<int>(pos) + 1, static_cast<int>(cr - pos), static_cast<int>(cr) + 1};
        ASSERT_EQ(editor.currentLine(), expected);
        // The column is held to the line's length only while lastTextRow() is not 0; otherwise the
        // cursor may stand beyond the end of a short line, as MovementKeys shows with column 40.
        if (editor.lastTextRow() != 0) {
            ASSERT_LE(p.cursorCol, p.leftCol + expected.lineLength);
        }

        if (keyNumber % 101 == 0) checkWindowShowsTheText();
    }

    // Builds the expected rows from the text alone and compares them with the screen cells, so it
    // holds only after a redraw. It is run after some of the keys and at the end of a session.
    void checkWindowShowsTheText() {
        int width = p.rightEdge - p.leftCol;
        auto pos = static_cast<std::size_t>(p.topOffset - 1);
        for (int row = p.topRow; row <= p.bottomRow; ++row) {
            std::string line;
            auto cr = pos < p.text.size() ? p.text.find('\r', pos) : std::string::npos;
            if (cr != std::string::npos) {
                line = p.text.substr(pos, cr - pos);
                pos = cr + 2;
            } else {
                // Once the text has ended, pos stays at its size, so the remaining rows are
                // expected to be blank.
                pos = p.text.size();
            }
            // The padding makes the line long enough for substr() whatever its length: an empty
            // line with viewOffset 3 and width 76 becomes 79 blanks, of which the last 76 are
            // compared.
            line += std::string(static_cast<std::size_t>(p.viewOffset + width), ' ');
            std::string shown;
            for (int col = p.leftCol; col < p.rightEdge; ++col) shown += static_cast<char>(machine.screen.cell(row, col).ch);
            ASSERT_EQ(shown, line.substr(static_cast<std::size_t>(p.viewOffset), static_cast<std::size_t>(width))) << row;
        }
    }

    void checkAfterReturn() {
        // The caller's window has to be back here even when the session ended in the full screen
        // view.
        ASSERT_EQ((std::array{p.topRow, p.leftCol, p.bottomRow, p.rightEdge}), (std::array{3, 2, 24, 78}));
        ASSERT_EQ(p.text.substr(p.text.size() - 2), "\r\n");
        ASSERT_TRUE(p.editCode == edit_code::saved || p.editCode == edit_code::enterPressed || p.editCode == edit_code::abandoned) << p.editCode;
        // After the other two codes the file may be absent or hold the text of an earlier session,
        // so it is compared only after a save.
        if (p.editCode == edit_code::saved) {
            ASSERT_EQ(readFile("DEZIDU.TMP"), p.text);
        }
        ASSERT_LE(p.cursorCol, p.rightEdge);
        checkWindowShowsTheText();
    }

    // Sessions of the editor, each a call of EditText with the variables the last one left,
    // until `keyCount` keys have been pressed.
    void run(unsigned seed, long keyCount, int wrapColumn) {
        RandomKeys random(seed);
        p.wrapColumn = wrapColumn;
        long pressed = 0;
        int sessions = 0;
        while (pressed < keyCount) {
            ++sessions;
            // About one session in five starts in the mode where Enter ends the editor; the others
            // end by Esc or F2.
            p.editCode = random.chance(20) ? edit_code::enterPressed : edit_code::editing;
            Editor editor(machine, keys, p);
            editor.enter();
            bool more = true;
            while (more && pressed < keyCount) {
                // A new key is fed only when none is pending, so a pass that works on a key left
                // over does not raise the count, and the trace names the last key fed.
                if (keys.pendingKeys().empty()) {
                    terminal.pressKeys(random.next());
                    ++pressed;
                }
                more = editor.pass();
                if (more) {
                    // The checks compare the screen and the current line with the text as the key
                    // left it, so the window has to be redrawn before them.
                    editor.RedrawWindow();
                    checkAfterKey(editor, pressed);
                    if (::testing::Test::HasFatalFailure()) return;
                }
            }
            // The keys ran out while the session was still open, so Esc closes it and the checks
            // after the return still apply.
            if (more) {
                terminal.type("<Esc>");
                ASSERT_FALSE(editor.pass());
            }
            editor.finish();
            ASSERT_EQ(editor.trap().reports(), 0);
            checkAfterReturn();
            if (::testing::Test::HasFatalFailure()) return;
            ASSERT_LT(p.text.size(), 100'000u);
        }
        // Guards the hand-over between sessions: Esc and F2 have 2 of the 111 weights, so 10,000
        // keys should end far more than 10 sessions. Weights that made them rare would fail here.
        EXPECT_GT(sessions, 10);
    }
};

TEST_F(InvariantTest, RandomKeysWithWordWrap) { run(1994, 20'000, 70); }

TEST_F(InvariantTest, RandomKeysWithoutWordWrap) { run(2024, 10'000, 0); }

// 120 lines against 22 rows let paging and scrolling work from the first key. run() sets the wrap
// column after p is replaced here, so the setting is not lost.
TEST_F(InvariantTest, RandomKeysOnALongerText) {
    p = bulletinParameters(numberedLines(120));
    run(7, 10'000, 40);
}

}  // namespace
}  // namespace dezidu::testing
