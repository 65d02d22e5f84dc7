// The renderer against a terminal emulator: after any sequence of screen changes, what the
// terminal shows is what the screen memory holds, as a user sees it, on each terminal description
// the program meets; and the common edits cost the few bytes they should.
#include <gtest/gtest.h>

#include <random>
#include <string>

#include "platform/machine/cp437.hpp"
#include "platform/terminal/terminal_renderer.hpp"
#include "platform/terminal/terminal_emulator.hpp"

namespace dezidu::testing {
namespace {

enum class Colours { sixteen, eight, none };

struct TerminalKind {
    const char* name;
    const char* term;
    Colours colours;
    bool utf8 = true;
    // Variants of the description: capabilities taken away, and a terminal larger than the screen.
    bool withoutEditing = false;  // no insert, delete or erase characters, no scroll region
    bool withoutMarginWait = false;
    bool erasesInColourAnyway = false;  // a description without bce on a terminal that has it
    int rows = 25, cols = 80;
    bool lineFeedReturns = false;  // output processing turns a line feed into CR LF
};

const TerminalKind kKinds[] = {
    {"xterm_256color", "xterm-256color", Colours::sixteen},
    {"xterm_256color_C", "xterm-256color", Colours::sixteen, false},
    {"tmux_256color", "tmux-256color", Colours::sixteen},
    {"tmux_256color_on_a_terminal_with_bce", "tmux-256color", Colours::sixteen, true, false, false, true},
    {"screen", "screen", Colours::eight},
    {"screen_C", "screen", Colours::eight, false},
    {"screen_on_a_terminal_with_bce", "screen", Colours::eight, true, false, false, true},
    {"vt220", "vt220", Colours::none},
    {"linux", "linux", Colours::eight},
    {"vt220_C", "vt220", Colours::none, false},
    {"vt220_without_editing_capabilities", "vt220", Colours::none, false, true},
    {"xterm_256color_without_editing_capabilities", "xterm-256color", Colours::sixteen, true, true},
    {"xterm_256color_wrapping_at_once_at_the_margin", "xterm-256color", Colours::sixteen, true, false, true},
    {"xterm_256color_larger_than_the_screen", "xterm-256color", Colours::sixteen, true, false, false, false, 30, 100},
    {"vt220_larger_than_the_screen", "vt220", Colours::none, true, false, false, false, 27, 90},
    {"xterm_256color_line_feeds_sent_as_CR_LF", "xterm-256color", Colours::sixteen, true, false, false, false, 25, 80, true},
    {"screen_line_feeds_sent_as_CR_LF", "screen", Colours::eight, false, false, false, false, 25, 80, true},
};

// A kind by its name, in gtest's output.
void PrintTo(const TerminalKind& kind, std::ostream* out) { *out << kind.name; }

TerminalDescription descriptionOf(const TerminalKind& kind) {
    auto d = TerminalDescription::named(kind.term);
    if (kind.withoutEditing) {
        d.insertChars = d.insertChar1 = d.deleteChars = d.deleteChar1 = d.eraseChars = {};
        d.scrollRegion = d.insertLines = d.insertLine1 = d.deleteLines = d.deleteLine1 = {};
    }
    if (kind.withoutMarginWait) d.eatsNewlineAtMargin = false;
    return d;
}

// The colours a terminal shows for a PC colour: 0-7 ANSI order (black, red, green, yellow, blue,
// magenta, cyan, white), 8-15 their bright forms.
int ansiColour(int pc) {
    constexpr int kAnsiOfPc[8] = {0, 4, 2, 6, 1, 5, 3, 7};
    return kAnsiOfPc[pc & 7] + (pc & 8);
}

// The single-line glyph a terminal's line-drawing set shows for a line character of the PC.
char32_t lineGlyph(std::uint8_t ch) {
    switch (ch) {
    case 179: case 186: return U'\u2502';
    case 196: case 205: return U'\u2500';
    case 201: case 213: case 218: case 214: return U'\u250C';
    case 187: case 184: case 191: case 183: return U'\u2510';
    case 200: case 212: case 192: case 211: return U'\u2514';
    case 188: case 190: case 217: case 189: return U'\u2518';
    case 197: case 206: case 215: case 216: return U'\u253C';
    default: return 0;
    }
}

bool isBlankByte(std::uint8_t ch) { return ch == 0 || ch == ' ' || ch == 255; }

// What differs between a cell the terminal shows and the cell of the screen memory, as a user
// sees it ("" when nothing): the glyph, then the colours as the kind of terminal can show them.
// A blank shows its background (and whether it is reversed) alone.
std::string difference(const EmulatedCell& shown, Cell cell, Colours colours, bool utf8) {
    bool blank = isBlankByte(cell.ch);
    if (blank) {
        if (shown.glyph != ' ') return "a glyph where a blank belongs";
    } else if (utf8) {
        if (shown.glyph != cp437ToUnicode(cell.ch)) return "glyph " + std::to_string(shown.glyph);
    } else if (cell.ch >= 32 && cell.ch < 127) {
        if (shown.glyph != cell.ch) return "glyph " + std::to_string(shown.glyph);
    } else if (char32_t line = lineGlyph(cell.ch)) {
        if (shown.glyph != line) return "line glyph " + std::to_string(shown.glyph);
    } else if (shown.glyph < 33 || (shown.glyph >= 127 && shown.glyph < 0xA0)) {
        return "no plain stand-in: glyph " + std::to_string(shown.glyph);
    }
    int fg = cell.attr & 15, bg = (cell.attr >> 4) & 7;
    bool blink = (cell.attr & 0x80) != 0;
    int wantFg = -1, wantBg = -1;
    bool bold = false, reverse = false;
    switch (colours) {
    case Colours::sixteen: wantFg = ansiColour(fg), wantBg = ansiColour(bg); break;
    case Colours::eight: wantFg = ansiColour(fg & 7), wantBg = ansiColour(bg), bold = fg & 8; break;
    case Colours::none: bold = fg & 8, reverse = bg > 1; break;
    }
    if (shown.bg != wantBg || shown.reverse != reverse) return "background";
    if (blank) return {};
    if (shown.fg != wantFg) return "foreground " + std::to_string(shown.fg) + " for " + std::to_string(wantFg);
    if (shown.bold != bold) return "bold";
    if (shown.blink != blink) return "blink";
    return {};
}

class RendererTest : public ::testing::TestWithParam<TerminalKind> {
protected:
    void SetUp() override {
        try {
            description_ = descriptionOf(GetParam());
        } catch (const std::exception& e) {
            GTEST_SKIP() << e.what();
        }
        renderer_ = std::make_unique<TerminalRenderer>(description_, GetParam().utf8, GetParam().lineFeedReturns);
        renderer_->screenCleared(GetParam().rows, GetParam().cols);
        EmulatorTraits traits;
        traits.backgroundColourErase = description_.backgroundColourErase || GetParam().erasesInColourAnyway;
        traits.eatsNewlineAtMargin = description_.eatsNewlineAtMargin;
        traits.utf8 = GetParam().utf8;
        traits.lineFeedReturns = GetParam().lineFeedReturns;
        emulator_ = std::make_unique<TerminalEmulator>(GetParam().rows, GetParam().cols, traits);
        // What curses sends when it sets the terminal up: the line-drawing set made ready.
        emulator_->feed(description_.enableAlternate);
    }

    // Renders the screen, feeds the bytes to the emulator and gives them back.
    std::string show(const ScreenMemory& screen, CursorState cursor = {{1, 1}, false}) {
        auto bytes = renderer_->render(screen, cursor);
        emulator_->feed(bytes);
        return bytes;
    }

    // The first cell that the terminal shows otherwise than the screen holds; "" when none.
    std::string mismatch(const ScreenMemory& screen) const {
        const auto& kind = GetParam();
        for (int row = 1; row <= kind.rows; ++row)
            for (int col = 1; col <= kind.cols; ++col) {
                const auto& shown = emulator_->at(row, col);
                std::string problem;
                if (row > kScreenRows || col > kScreenCols) {
                    if (shown.glyph != ' ' || shown.bg != -1 || shown.reverse) problem = "outside the screen, not blank";
                } else {
                    problem = difference(shown, screen.cell(row, col), kind.colours, kind.utf8);
                }
                if (!problem.empty())
                    return "row " + std::to_string(row) + " col " + std::to_string(col) + ": " + problem;
            }
        if (!emulator_->problems().empty()) return "the emulator met " + emulator_->problems();
        return {};
    }

    TerminalDescription description_;
    std::unique_ptr<TerminalRenderer> renderer_;
    std::unique_ptr<TerminalEmulator> emulator_;
};

// The editor's screen: a commands line, a frame of light blue on blue round rows 3-24 and
// columns 2-77, the text in cyan on blue, and the frame's shadow in columns 79 and 80.
ScreenMemory editorScreen() {
    ScreenMemory screen;
    const std::string commands = " Commands: [F2] Save, [ESC] Abort, [^Y] Delete Line, [^U] Undo.";
    for (int col = 1; col <= kScreenCols; ++col)
        screen.setCell(1, col, {static_cast<std::uint8_t>(col <= static_cast<int>(commands.size()) ? commands[col - 1] : ' '), 0x0B});
    for (int row = 2; row <= 25; ++row)
        for (int col = 1; col <= 78; ++col) {
            std::uint8_t ch = ' ';
            if (row == 2 || row == 25) ch = col == 1 ? (row == 2 ? 213 : 212) : col == 78 ? (row == 2 ? 184 : 190) : 205;
            else if (col == 1 || col == 78) ch = 179;
            screen.setCell(row, col, {ch, static_cast<std::uint8_t>(ch == ' ' ? 0x13 : 0x19)});
        }
    for (int row = 3; row <= 25; ++row)
        for (int col = 79; col <= 80; ++col) screen.setCell(row, col, {' ', 0x08});
    return screen;
}

void writeText(ScreenMemory& screen, int row, int col, const std::string& text, std::uint8_t attr) {
    for (std::size_t i = 0; i < text.size(); ++i)
        screen.setCell(row, col + static_cast<int>(i), {static_cast<std::uint8_t>(text[i]), attr});
}

// Random changes of the kinds the program makes: text and blanks written, attributes changed,
// a window scrolled, characters inserted and deleted within a row, now and then a whole screen.
class ScreenChanges {
public:
    explicit ScreenChanges(unsigned seed) : random_(seed) {}

    void change(ScreenMemory& screen) {
        switch (pick(0, 9)) {
        case 0: case 1: writeRun(screen); break;
        case 2: blankBox(screen); break;
        case 3: case 4: scrollWindow(screen); break;
        case 5: case 6: shiftWithinRow(screen); break;
        case 7: recolourRun(screen); break;
        case 8: if (pick(0, 5) == 0) wholeScreen(screen); break;
        default: break;  // nothing changes
        }
    }

    CursorState cursor() { return {{pick(1, 25), pick(1, 80)}, pick(0, 3) != 0}; }

private:
    int pick(int low, int high) { return std::uniform_int_distribution<int>(low, high)(random_); }

    std::uint8_t character() {
        switch (pick(0, 9)) {
        case 0: return ' ';
        case 1: return static_cast<std::uint8_t>(pick(0, 255));
        case 2: { constexpr std::uint8_t lines[] = {179, 186, 196, 205, 201, 187, 200, 188, 213, 184, 176, 219, 0, 255};
                  return lines[pick(0, 13)]; }
        default: return static_cast<std::uint8_t>(pick('a', 'z'));
        }
    }
    std::uint8_t attribute() {
        constexpr std::uint8_t common[] = {0x07, 0x13, 0x19, 0x0B, 0x1E, 0x4E, 0x08, 0x0F, 0x70, 0x9F};
        return pick(0, 3) == 0 ? static_cast<std::uint8_t>(pick(0, 255)) : common[pick(0, 9)];
    }

    void writeRun(ScreenMemory& screen) {
        int row = pick(1, 25), col = pick(1, 80), length = pick(1, 30);
        std::uint8_t attr = pick(0, 1) ? screen.cell(row, col).attr : attribute();
        // A third of the runs are one character again and again, as shades and frames are.
        std::uint8_t same = pick(0, 2) == 0 ? character() : 0;
        for (int i = 0; i < length && col + i <= 80; ++i) screen.setCell(row, col + i, {same ? same : character(), attr});
    }
    void blankBox(ScreenMemory& screen) {
        int top = pick(1, 25), bottom = pick(top, 25), left = pick(1, 80), right = pick(left, 80);
        std::uint8_t attr = attribute(), ch = pick(0, 4) ? ' ' : 0;
        for (int row = top; row <= bottom; ++row)
            for (int col = left; col <= right; ++col) screen.setCell(row, col, {ch, attr});
    }
    void recolourRun(ScreenMemory& screen) {
        int row = pick(1, 25), col = pick(1, 80), length = pick(1, 40);
        std::uint8_t attr = attribute();
        for (int i = 0; i < length && col + i <= 80; ++i) screen.setAttr(row, col + i, attr);
    }
    // The editor's window (columns 2-77, or the whole width) moved up or down by 1-3 rows.
    void scrollWindow(ScreenMemory& screen) {
        bool whole = pick(0, 2) == 0;
        int left = whole ? 1 : 2, right = whole ? 80 : 77;
        int top = pick(0, 1) ? 3 : pick(1, 20), bottom = pick(0, 1) ? 24 : pick(top + 1, 25);
        int rows = pick(1, 3);
        bool up = pick(0, 1);
        ScreenMemory before = screen;
        for (int row = top; row <= bottom; ++row) {
            int from = up ? row + rows : row - rows;
            for (int col = left; col <= right; ++col)
                screen.setCell(row, col, from >= top && from <= bottom ? before.cell(from, col) : Cell{' ', 0x13});
        }
        int fresh = up ? bottom : top;
        for (int i = 0; i < 50; ++i) screen.setCell(fresh, pick(left, right), {character(), 0x13});
    }
    // Part of a row moved right (characters inserted) or left (deleted), as typing inside a line does.
    void shiftWithinRow(ScreenMemory& screen) {
        int row = pick(1, 25), start = pick(1, 70), end = pick(start + 2, pick(0, 1) ? 77 : 80), count = pick(1, 3);
        ScreenMemory before = screen;
        bool insert = pick(0, 1);
        for (int col = start; col <= end; ++col) {
            int from = insert ? col - count : col + count;
            Cell cell = from >= start && from <= end ? before.cell(row, from) : Cell{' ', before.cell(row, col).attr};
            screen.setCell(row, col, cell);
        }
        if (insert) {
            for (int i = 0; i < count && start + i <= end; ++i) screen.setCell(row, start + i, {character(), screen.cell(row, start).attr});
        }
    }
    void wholeScreen(ScreenMemory& screen) {
        for (int row = 1; row <= 25; ++row) {
            std::uint8_t attr = attribute();
            for (int col = 1; col <= 80; ++col) screen.setCell(row, col, {pick(0, 2) ? character() : std::uint8_t{' '}, attr});
        }
    }

    std::mt19937 random_;
};

TEST_P(RendererTest, AfterEveryChangeTheTerminalShowsTheScreenAndNothingIsSentTwice) {
    for (unsigned seed = 1; seed <= 4; ++seed) {
        SCOPED_TRACE("seed " + std::to_string(seed));
        SetUp();
        ScreenChanges changes(seed);
        ScreenMemory screen = seed % 2 ? editorScreen() : ScreenMemory{};
        show(screen);
        ASSERT_EQ(mismatch(screen), "") << "the first screen";
        for (int step = 1; step <= 250; ++step) {
            for (int i = 0, n = 1 + step % 3; i < n; ++i) changes.change(screen);
            auto cursor = changes.cursor();
            show(screen, cursor);
            ASSERT_EQ(mismatch(screen), "") << "step " << step;
            if (cursor.visible) {
                ASSERT_EQ(std::make_pair(emulator_->cursorRow(), emulator_->cursorCol()),
                          std::make_pair(cursor.pos.row, cursor.pos.col)) << "step " << step;
            }
            // The same screen again needs no byte at all.
            ASSERT_EQ(show(screen, cursor), "") << "step " << step;
        }
    }
}

TEST_P(RendererTest, AfterTheTerminalIsClearedTheWholeScreenIsDrawnAgain) {
    ScreenMemory screen = editorScreen();
    writeText(screen, 3, 2, "A line of the bulletin", 0x13);
    show(screen);
    // As the front end does it: plain attributes, then curses clears the terminal.
    emulator_->feed(renderer_->release() + "\x1b[H\x1b[2J");
    renderer_->screenCleared(GetParam().rows, GetParam().cols);
    show(screen);
    EXPECT_EQ(mismatch(screen), "");
}

TEST_P(RendererTest, PlainAttributesAndTheCursorAtHomeAreLeftForCurses) {
    ScreenMemory screen = editorScreen();
    writeText(screen, 5, 10, "blinking", 0x9F);
    show(screen, {{5, 18}, true});
    emulator_->feed(renderer_->handBack());
    EXPECT_EQ(std::make_pair(emulator_->cursorRow(), emulator_->cursorCol()), std::make_pair(1, 1));
    emulator_->feed("x");
    const auto& written = emulator_->at(1, 1);
    EXPECT_EQ(written.fg, -1);
    EXPECT_EQ(written.bg, -1);
    EXPECT_FALSE(written.bold || written.blink || written.reverse);
}

// The screen memory stays the same; what its blink bit shows changes (no more blink, and a
// bright background where there are sixteen colours), and is drawn again.
TEST_P(RendererTest, BrightBackgroundsSwitchedOnAndOffAreDrawnThoughTheScreenIsTheSame) {
    ScreenMemory screen = editorScreen();
    writeText(screen, 5, 10, "blinking", 0x9F);
    show(screen);
    ASSERT_TRUE(emulator_->at(5, 10).blink);
    renderer_->setBrightBackgrounds(true);
    show(screen);
    EXPECT_FALSE(emulator_->at(5, 10).blink);
    if (GetParam().colours == Colours::sixteen) EXPECT_EQ(emulator_->at(5, 10).bg, ansiColour(1) + 8);
    renderer_->setBrightBackgrounds(false);
    show(screen);
    EXPECT_EQ(mismatch(screen), "");
}

INSTANTIATE_TEST_SUITE_P(Terminals, RendererTest, ::testing::ValuesIn(kKinds),
                         [](const auto& info) { return std::string(info.param.name); });

// The bytes of the common edits in the editor on xterm-256color.
class RendererEconomy : public ::testing::Test {
protected:
    void SetUp() override {
        try {
            renderer_ = std::make_unique<TerminalRenderer>(TerminalDescription::named("xterm-256color"), true);
        } catch (const std::exception& e) {
            GTEST_SKIP() << e.what();
        }
        emulator_ = std::make_unique<TerminalEmulator>(25, 80, EmulatorTraits{});
        for (int row = 3; row <= 24; ++row) writeText(screen_, row, 2, "Line " + std::to_string(row) + " of the bulletin, with words", 0x13);
        send({{3, 2}, true});
    }
    std::string send(CursorState cursor) {
        auto bytes = renderer_->render(screen_, cursor);
        emulator_->feed(bytes);
        return bytes;
    }
    bool showsScreen() const {
        for (int row = 1; row <= 25; ++row)
            for (int col = 1; col <= 80; ++col)
                if (!difference(emulator_->at(row, col), screen_.cell(row, col), Colours::sixteen, true).empty()) return false;
        return emulator_->problems().empty();
    }

    ScreenMemory screen_ = editorScreen();
    std::unique_ptr<TerminalRenderer> renderer_;
    std::unique_ptr<TerminalEmulator> emulator_;
};

TEST_F(RendererEconomy, ACharacterTypedAtTheEndOfALineIsTheCharacterAlone) {
    writeText(screen_, 3, 38, "a", 0x13);
    send({{3, 39}, true});
    writeText(screen_, 3, 39, "b", 0x13);
    EXPECT_EQ(send({{3, 40}, true}), "b");
    EXPECT_TRUE(showsScreen());
}

TEST_F(RendererEconomy, ACharacterTypedInsideALineInsertsOneCharacterInsteadOfDrawingTheRestAgain) {
    std::string line = "Line 3 of the bulletin, with words";
    line.insert(5, "X");
    writeText(screen_, 3, 2, line, 0x13);
    auto bytes = send({{3, 8}, true});
    EXPECT_TRUE(showsScreen());
    // The 29 characters after it stay where the terminal moves them; the frame is mended.
    EXPECT_LT(bytes.size(), 29u) << bytes;
}

TEST_F(RendererEconomy, ADeletedCharacterInsideALineDeletesOneInsteadOfDrawingTheRestAgain) {
    std::string line = "Line 3 of the bulletin, with words";
    line.erase(5, 1);
    writeText(screen_, 3, 2, line + " ", 0x13);
    auto bytes = send({{3, 7}, true});
    EXPECT_TRUE(showsScreen());
    EXPECT_LT(bytes.size(), 29u) << bytes;
}

TEST_F(RendererEconomy, AWindowMovedByARowIsScrolledOnTheTerminal) {
    for (bool up : {true, false}) {
        SCOPED_TRACE(up ? "up" : "down");
        ScreenMemory before = screen_;
        for (int row = 3; row <= 24; ++row) {
            int from = up ? row + 1 : row - 1;
            for (int col = 2; col <= 77; ++col)
                screen_.setCell(row, col, from >= 3 && from <= 24 ? before.cell(from, col) : Cell{' ', 0x13});
        }
        writeText(screen_, up ? 24 : 3, 2, up ? "A new last line" : "A new first line", 0x13);
        int movesBefore = emulator_->rowMoves();
        auto bytes = send({{up ? 24 : 3, 2}, true});
        EXPECT_TRUE(showsScreen());
        EXPECT_GT(emulator_->rowMoves(), movesBefore);
        // One row drawn, not 22.
        EXPECT_LT(bytes.size(), 80u) << bytes;
    }
}

TEST_F(RendererEconomy, BlanksToTheFrameAreErasedNotWritten) {
    for (int col = 2; col <= 77; ++col) screen_.setCell(10, col, {' ', 0x13});
    auto bytes = send({{10, 2}, true});
    EXPECT_TRUE(showsScreen());
    EXPECT_LT(bytes.size(), 20u) << bytes;
}

TEST_F(RendererEconomy, ARunOfOneCharacterIsSentOnceAndRepeatedByTheTerminal) {
    for (int col = 2; col <= 61; ++col) screen_.setCell(12, col, {'=', 0x13});
    auto bytes = send({{12, 2}, true});
    EXPECT_TRUE(showsScreen());
    EXPECT_LT(bytes.size(), 30u) << bytes;
}

// The bytes of the editor's keys against their floor on each terminal the program meets: the
// floor is a way of making the edit spelled from the description's own strings, which the test
// first shows to make the terminal show the screen; the renderer may send at most 5% more.
struct BudgetTerminal {
    const char* name;
    const char* term;
    Colours colours;
};

const BudgetTerminal kBudgetTerminals[] = {
    {"xterm_256color", "xterm-256color", Colours::sixteen}, {"tmux_256color", "tmux-256color", Colours::sixteen},
    {"screen", "screen", Colours::eight},                   {"vt220", "vt220", Colours::none},
    {"linux", "linux", Colours::eight},
};

void PrintTo(const BudgetTerminal& terminal, std::ostream* out) { *out << terminal.name; }

class RendererBudget : public ::testing::TestWithParam<BudgetTerminal> {
protected:
    static constexpr int kRow = 5;  // the row edited
    static constexpr int kTextEnd = 35;  // the last column of its text

    void SetUp() override {
        try {
            d_ = TerminalDescription::named(GetParam().term);
        } catch (const std::exception& e) {
            GTEST_SKIP() << e.what();
        }
        renderer_ = std::make_unique<TerminalRenderer>(d_, true);
        EmulatorTraits traits;
        traits.backgroundColourErase = d_.backgroundColourErase;
        traits.eatsNewlineAtMargin = d_.eatsNewlineAtMargin;
        emulator_ = std::make_unique<TerminalEmulator>(25, 80, traits);
        emulator_->feed(d_.enableAlternate);
        for (int row = 3; row <= 24; ++row) writeText(screen_, row, 2, "Line " + std::to_string(row) + " of the bulletin, with words", 0x13);
        ASSERT_EQ(text(kRow).size(), static_cast<std::size_t>(kTextEnd - 1));
        send({{3, 2}, true});
        // A character typed at the end of another line: the pen is the text's, the cursor stands
        // where the key finds it.
        writeText(screen_, 10, 36, "x", 0x13);
        send({{10, 37}, true});
    }

    std::string text(int row) const { return "Line " + std::to_string(row) + " of the bulletin, with words"; }

    std::string send(CursorState cursor) {
        auto bytes = renderer_->render(screen_, cursor);
        emulator_->feed(bytes);
        return bytes;
    }
    void moveCursor(ScreenPos pos) { send({pos, true}); }

    // The first cell that `emulator` shows otherwise than the screen; "" when none.
    std::string mismatch(const TerminalEmulator& emulator) const {
        for (int row = 1; row <= 25; ++row)
            for (int col = 1; col <= 80; ++col) {
                auto problem = difference(emulator.at(row, col), screen_.cell(row, col), GetParam().colours, true);
                if (!problem.empty()) return "row " + std::to_string(row) + " col " + std::to_string(col) + ": " + problem;
            }
        return emulator.problems();
    }

    // The shortest of the description's ways along row `row` from column `from` to `to`.
    std::string along(int row, int from, int to) const {
        std::vector<std::string> ways = {withParameters(d_.cursorAddress, row - 1, to - 1), withParameters(d_.columnAddress, to - 1)};
        if (to > from) {
            ways.push_back(withParameters(d_.right, to - from));
            if (!d_.right1.empty() && to - from <= 4) ways.push_back(repeat(d_.right1, to - from));
        } else {
            ways.push_back(withParameters(d_.left, from - to));
            if (!d_.left1.empty() && from - to <= 4) ways.push_back(repeat(d_.left1, from - to));
        }
        std::string best;
        for (const auto& way : ways)
            if (!way.empty() && (best.empty() || way.size() < best.size())) best = way;
        return best;
    }
    std::string oneOf(const std::string& one, const std::string& many) const {
        std::string n = withParameters(many, 1);
        return !one.empty() && (n.empty() || one.size() <= n.size()) ? one : n;
    }
    static std::string repeat(const std::string& text, int times) {
        std::string out;
        for (int i = 0; i < times; ++i) out += text;
        return out;
    }

    // Sends the screen with the cursor at `cursor`, having checked that `floor` makes the
    // terminal show it too; the renderer's bytes are within 5% of the floor's and show it.
    void expectWithinFloor(CursorState cursor, const std::string& floor) {
        ASSERT_FALSE(floor.empty());
        TerminalEmulator byFloor = *emulator_;
        byFloor.feed(floor);
        ASSERT_EQ(mismatch(byFloor), "") << "the floor's way does not make the edit: " << floor;
        ASSERT_EQ(std::make_pair(byFloor.cursorRow(), byFloor.cursorCol()), std::make_pair(cursor.pos.row, cursor.pos.col));
        auto bytes = send(cursor);
        EXPECT_EQ(mismatch(*emulator_), "");
        EXPECT_LE(bytes.size() * 100, floor.size() * 105) << "sent " << bytes << " where the floor is " << floor;
    }

    TerminalDescription d_;
    ScreenMemory screen_ = editorScreen();
    std::unique_ptr<TerminalRenderer> renderer_;
    std::unique_ptr<TerminalEmulator> emulator_;
};

TEST_P(RendererBudget, ACharacterTypedAtTheEndOfALineIsTheCharacterAlone) {
    moveCursor({kRow, kTextEnd + 1});
    writeText(screen_, kRow, kTextEnd + 1, "s", 0x13);
    expectWithinFloor({{kRow, kTextEnd + 2}, true}, "s");
}

TEST_P(RendererBudget, DownIsTheDescriptionsMoveDownARow) {
    moveCursor({kRow, 8});
    std::string down = d_.down1 == "\n" || withParameters(d_.down, 1).empty() ? d_.down1 : withParameters(d_.down, 1);
    expectWithinFloor({{kRow + 1, 8}, true}, down);
}

// The rest of the line moved right by inserting a character; the frame after it taken back first
// by deleting a blank after the text.
TEST_P(RendererBudget, ACharacterTypedInsideALineShiftsTheRestAndMendsTheFrame) {
    moveCursor({kRow, 8});
    std::string line = text(kRow);
    line.insert(6, "z");
    writeText(screen_, kRow, 2, line, 0x13);
    std::string floor = along(kRow, 8, kTextEnd + 1) + oneOf(d_.deleteChar1, d_.deleteChars) + along(kRow, kTextEnd + 1, 8) +
                        oneOf(d_.insertChar1, d_.insertChars) + "z";
    expectWithinFloor({{kRow, 9}, true}, floor);
}

// The rest of the line moved left by deleting a character; the frame taken back by inserting a
// blank after the text, which a terminal without background-colour erase shows in its defaults
// until the blank is written.
TEST_P(RendererBudget, BackspaceInsideALineShiftsTheRestAndMendsTheFrame) {
    moveCursor({kRow, 9});
    std::string line = text(kRow);
    line.erase(6, 1);
    writeText(screen_, kRow, 2, line + " ", 0x13);
    bool writeBlank = !d_.backgroundColourErase && GetParam().colours != Colours::none;
    std::string floor = along(kRow, 9, 8) + oneOf(d_.deleteChar1, d_.deleteChars) + along(kRow, 8, kTextEnd) +
                        oneOf(d_.insertChar1, d_.insertChars) + (writeBlank ? " " : "") +
                        along(kRow, writeBlank ? kTextEnd + 1 : kTextEnd, 8);
    expectWithinFloor({{kRow, 8}, true}, floor);
}

// The window scrolled a row by the editor: the floor keeps the window's scroll region set (a first
// scroll sets it), scrolls with the description's one-row scroll at the window's edge, and draws
// the row that came in.
class RendererScrollBudget : public RendererBudget {
protected:
    enum class Pen { text, frame, shadow };

    // Select-graphic-rendition strings side by side as one.
    static std::string joined(const std::vector<std::string>& parts) {
        std::string params;
        for (const auto& part : parts) {
            if (part.size() < 3 || part.compare(0, 2, "\x1b[") != 0 || part.back() != 'm' || part.find('m') != part.size() - 1) {
                std::string all;
                for (const auto& each : parts) all += each;
                return all;
            }
            std::string these = part.substr(2, part.size() - 3);
            params += (params.empty() ? "" : ";") + (these.empty() ? std::string("0") : these);
        }
        return params.empty() ? std::string{} : "\x1b[" + params + "m";
    }
    // The attributes turned off, without the shift to the normal character set, which is in force.
    std::string reset() const {
        std::string off = d_.attributesOff;
        auto at = d_.alternateOff.empty() ? std::string::npos : off.find(d_.alternateOff);
        if (at != std::string::npos && off.size() > d_.alternateOff.size()) off.erase(at, d_.alternateOff.size());
        return off;
    }
    // From one of the editor's looks to another: the text (cyan on blue), the frame (light blue on
    // blue) and the shadow's blanks (black).
    std::string penChange(Pen from, Pen to) const {
        if (from == to) return {};
        switch (GetParam().colours) {
        case Colours::sixteen:
            if (to == Pen::shadow) return withParameters(d_.background, 0);
            return joined({withParameters(d_.foreground, to == Pen::text ? 6 : 12)}) +
                   (from == Pen::shadow ? withParameters(d_.background, 4) : "");
        case Colours::eight:
            if (to == Pen::shadow) return withParameters(d_.background, 0);
            if (to == Pen::frame) return joined({d_.bold, withParameters(d_.foreground, 4)});
            return joined({reset(), withParameters(d_.foreground, 6), withParameters(d_.background, 4)});
        case Colours::none:
            if (to == Pen::frame) return d_.bold;
            return from == Pen::frame ? reset() : std::string{};
        }
        return {};
    }
    // A row of the window just erased, drawn from its first column with the text pen in force:
    // the frame, the text, the blanks the erase did not leave blue, the frame and the shadow.
    // Afterwards the cursor is in the column it gives, or 0 where it waits at the margin.
    std::string freshRow(int row, const std::string& text, int& col) const {
        bool colours = GetParam().colours != Colours::none;
        std::string bytes = penChange(Pen::text, Pen::frame) + "│" + penChange(Pen::frame, Pen::text) + text;
        int at = 2 + static_cast<int>(text.size());
        if (colours && !d_.backgroundColourErase) bytes += std::string(static_cast<std::size_t>(78 - at), ' ');
        else bytes += along(row, at, 78);
        bytes += penChange(Pen::text, Pen::frame) + "│";
        col = 79;
        if (colours) bytes += penChange(Pen::frame, Pen::shadow) + "  ", col = 0;
        return bytes;
    }
    // From where freshRow left the cursor to column `to` of the row.
    std::string backTo(int row, int col, int to) const {
        if (col) return along(row, col, to);
        std::string address = withParameters(d_.columnAddress, to - 1);
        std::string fromStart = d_.carriageReturn + along(row, 1, to);
        return !address.empty() && address.size() < fromStart.size() ? address : fromStart;
    }

    // The window moved up (or down) a row, the line `fresh` coming in at its bottom (top).
    void scrollWindow(bool up, int fresh) {
        ScreenMemory before = screen_;
        for (int row = 3; row <= 24; ++row) {
            int from = up ? row + 1 : row - 1;
            for (int col = 2; col <= 77; ++col) screen_.setCell(row, col, from >= 3 && from <= 24 ? before.cell(from, col) : Cell{' ', 0x13});
        }
        writeText(screen_, up ? 24 : 3, 2, text(fresh), 0x13);
    }
    // The text pen in force and the cursor at `pos`, as after a character typed elsewhere.
    void settle(ScreenPos pos) {
        writeText(screen_, 10, 37, "y", 0x13);
        send({{10, 38}, true});
        moveCursor(pos);
    }
};

TEST_P(RendererScrollBudget, DownOnTheWindowsLastRowScrollsItAndDrawsTheNewRow) {
    // The first scroll sets the region.
    moveCursor({24, 8});
    scrollWindow(true, 25);
    send({{24, 8}, true});
    settle({24, 8});
    scrollWindow(true, 26);
    int col = 0;
    std::string floor = d_.scrollForward + d_.carriageReturn + freshRow(24, text(26), col);
    floor += backTo(24, col, 8);
    expectWithinFloor({{24, 8}, true}, floor);
}

TEST_P(RendererScrollBudget, UpOnTheWindowsFirstRowScrollsItBackAndDrawsTheNewRow) {
    moveCursor({3, 8});
    scrollWindow(false, 2);
    send({{3, 8}, true});
    settle({3, 8});
    scrollWindow(false, 1);
    int col = 0;
    std::string floor = d_.scrollReverse + d_.carriageReturn + freshRow(3, text(1), col);
    floor += backTo(3, col, 8);
    expectWithinFloor({{3, 8}, true}, floor);
}

// Enter inside a line: the rest of the row erased, the rows below moved down by inserting a row in
// the window's region, and the second half of the line drawn in it.
TEST_P(RendererScrollBudget, EnterInsideALineInsertsARowForItsSecondHalf) {
    moveCursor({24, 8});
    scrollWindow(true, 25);
    send({{24, 8}, true});
    int row = 12, cut = 14;  // the line splits before its column 14
    settle({row, cut});
    std::string line = text(row + 1);
    for (int r = 24; r > row + 1; --r)
        for (int c = 2; c <= 77; ++c) screen_.setCell(r, c, screen_.cell(r - 1, c));
    std::string head = line.substr(0, static_cast<std::size_t>(cut - 2)), tail = line.substr(static_cast<std::size_t>(cut - 2));
    for (int c = 2; c <= 77; ++c) screen_.setCell(row, c, {' ', 0x13});
    for (int c = 2; c <= 77; ++c) screen_.setCell(row + 1, c, {' ', 0x13});
    writeText(screen_, row, 2, head, 0x13);
    writeText(screen_, row + 1, 2, tail, 0x13);
    // The rest of the row: erased where the terminal erases, else written as blanks.
    int rest = static_cast<int>(tail.size());
    std::string erase = withParameters(d_.eraseChars, rest);
    std::string floor = !erase.empty() ? erase : std::string(static_cast<std::size_t>(rest), ' ');
    floor += d_.down1 + oneOf(d_.insertLine1, d_.insertLines) + d_.carriageReturn;
    int col = 0;
    floor += freshRow(row + 1, tail, col) + backTo(row + 1, col, 2);
    expectWithinFloor({{row + 1, 2}, true}, floor);
}

// A line deleted: the rows below moved up by deleting its row in the window's region, and the
// line that comes into view drawn on the window's last row.
TEST_P(RendererScrollBudget, ADeletedLineDeletesItsRowAndDrawsTheLastOne) {
    moveCursor({24, 8});
    scrollWindow(true, 25);
    send({{24, 8}, true});
    int row = 12;
    settle({row, 2});
    for (int r = row; r < 24; ++r)
        for (int c = 2; c <= 77; ++c) screen_.setCell(r, c, screen_.cell(r + 1, c));
    for (int c = 2; c <= 77; ++c) screen_.setCell(24, c, {' ', 0x13});
    writeText(screen_, 24, 2, text(26), 0x13);
    std::string down = withParameters(d_.down, 24 - row), toRow = withParameters(d_.rowAddress, 23);
    if (down.empty() || (!toRow.empty() && toRow.size() < down.size())) down = toRow;
    int col = 0;
    std::string floor = oneOf(d_.deleteLine1, d_.deleteLines) + d_.carriageReturn + down + freshRow(24, text(26), col) +
                        withParameters(d_.cursorAddress, row - 1, 1);
    expectWithinFloor({{row, 2}, true}, floor);
}

INSTANTIATE_TEST_SUITE_P(Terminals, RendererScrollBudget, ::testing::ValuesIn(kBudgetTerminals),
                         [](const auto& info) { return std::string(info.param.name); });

INSTANTIATE_TEST_SUITE_P(Terminals, RendererBudget, ::testing::ValuesIn(kBudgetTerminals),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace dezidu::testing
