// The program in the terminals a sysop is likely to meet: a 256-colour one (tmux and xterm), one
// with eight colours (screen) and one without colours (vt220), each in a UTF-8 and in the C
// locale. In every one the menu, the settings form and the editor must be readable, the bright
// colours bright where the terminal can show them, and the keys must work.
#include <cctype>
#include <thread>
#include <tuple>

#include "system/terminal_fixture.hpp"

namespace dezidu::testing {
namespace {

enum class Colours { sixteen, eight, none };

struct TerminalKind {
    const char* term;
    Colours colours;
};

constexpr TerminalKind kTerminals[] = {
    {"tmux-256color", Colours::sixteen},
    {"screen", Colours::eight},
    {"xterm-256color", Colours::sixteen},
    {"vt220", Colours::none},
};
constexpr const char* kLocales[] = {"C.UTF-8", "C"};

using MatrixParam = std::tuple<TerminalKind, const char*>;

// A terminal and a locale as gtest's output shows them: "tmux-256color in C.UTF-8".
void PrintTo(const MatrixParam& param, std::ostream* out) {
    *out << std::get<0>(param).term << " in " << std::get<1>(param);
}

std::string paramName(const ::testing::TestParamInfo<MatrixParam>& info) {
    std::string name = std::string(std::get<0>(info.param).term) + "_" + std::get<1>(info.param);
    for (auto& ch : name)
        if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
    return name;
}

// How a terminal shows a PC attribute (foreground bits 0-3, background 4-6, blink bit 7); "" when
// the cell shows it so. With sixteen colours every colour is its own; with eight the bright
// foregrounds are their dark twins in bold; without colours the bright foregrounds are bold and
// the light backgrounds reversed. Light grey on black is the terminal's own default pair, which
// may show as the default colours. A blank shows only its background: its foreground, bold and
// blink may be anything.
std::string styleMismatch(const TerminalCell& cell, std::uint8_t ch, std::uint8_t attr, Colours colours) {
    int fg = attr & 15, bg = (attr >> 4) & 7;
    bool blink = (attr & 0x80) != 0;
    int wantFg = -1, wantBg = -1;
    bool wantBold = false, wantReverse = false;
    switch (colours) {
    case Colours::sixteen:
        wantFg = terminalColour(fg);
        wantBg = terminalColour(bg);
        break;
    case Colours::eight:
        wantFg = terminalColour(fg & 7);
        wantBg = terminalColour(bg);
        wantBold = (fg & 8) != 0;
        break;
    case Colours::none:
        wantBold = (fg & 8) != 0;
        wantReverse = bg > 1;
        break;
    }
    bool defaultPair = colours != Colours::none && wantFg == 7 && wantBg == 0;
    bool fgOk = cell.fg == wantFg || (defaultPair && cell.fg == -1);
    bool bgOk = cell.bg == wantBg || (defaultPair && cell.bg == -1);
    if (ch == ' ' || ch == 0) {
        fgOk = true;
        wantBold = cell.bold;
        blink = cell.blink;
    }
    if (fgOk && bgOk && cell.bold == wantBold && cell.reverse == wantReverse && cell.blink == blink) return {};
    auto describe = [](int f, int b, bool bold, bool reverse, bool bl) {
        return std::to_string(f) + " on " + std::to_string(b) + (bold ? " bold" : "") + (reverse ? " reverse" : "") +
               (bl ? " blink" : "");
    };
    return "shown " + describe(cell.fg, cell.bg, cell.bold, cell.reverse, cell.blink) + ", expected " +
           describe(wantFg, wantBg, wantBold, wantReverse, blink);
}

// The line glyphs of the menu's and the editor's frames as a terminal's line-drawing set shows
// them: one kind of line, double lines drawn single.
const char* lineDrawnGlyph(std::uint8_t ch) {
    switch (ch) {
    case 179: case 186: return "\u2502";
    case 196: case 205: return "\u2500";
    case 201: case 213: case 218: return "\u250C";
    case 187: case 184: case 191: return "\u2510";
    case 200: case 212: case 192: return "\u2514";
    case 188: case 190: case 217: return "\u2518";
    case 199: return "\u251C";
    case 182: return "\u2524";
    case 176: case 177: case 178: return "\u2592";
    default: return nullptr;
    }
}

// Whether a cell shows a CP437 character readably: its own glyph in a UTF-8 locale; in the C
// locale the character itself when it is ASCII, a line of the line-drawing set for a line, and
// some plain stand-in for anything else.
std::string glyphMismatch(const TerminalCell& cell, std::uint8_t ch, bool utf8) {
    std::string want;
    if (utf8) {
        want = glyphOf(ch);
    } else if (ch >= 32 && ch < 127) {
        want = std::string(1, static_cast<char>(ch));
    } else if (const char* line = lineDrawnGlyph(ch)) {
        want = line;
    } else {
        bool ascii = cell.glyph.size() == 1 && cell.glyph[0] >= 32 && cell.glyph[0] < 127;
        if (ascii || isLineDrawingGlyph(cell.glyph)) return {};
        return "glyph \"" + cell.glyph + "\" is neither ASCII nor a line-drawing character";
    }
    if (cell.glyph == want) return {};
    return "glyph \"" + cell.glyph + "\", expected \"" + want + "\"";
}

// One cell the screen must show: where, which CP437 character and in which attribute.
struct ExpectedCell {
    int row, col;
    std::uint8_t ch, attr;
};

class TerminalMatrix : public TerminalTest, public ::testing::WithParamInterface<MatrixParam> {
protected:
    void SetUp() override {
        TerminalTest::SetUp();
        if (IsSkipped()) return;
        auto description = runCommand({"infocmp", "-1", term()});
        if (description.status != 0) GTEST_SKIP() << "no terminal description for " << term();
        erasesInColour_ = description.out.find("\tbce,") != std::string::npos;
        installScreenImages();
        writeSettings();
    }

    const char* term() const { return std::get<0>(GetParam()).term; }
    Colours colours() const { return std::get<0>(GetParam()).colours; }
    const char* locale() const { return std::get<1>(GetParam()); }
    bool utf8() const { return std::string(locale()) != "C"; }

    std::unique_ptr<TmuxSession> startHere() { return start(term(), locale()); }

    // On a terminal that erases in the current background colour, curses ends a row of blanks
    // with an erase to the end of the line. The terminal shows those blanks in the colour, but
    // tmux does not report the colour of cells it has only erased: they read as blanks in the
    // default colours, up to the end of the row.
    static bool inErasedTail(const std::vector<TerminalCell>& row, int col) {
        for (auto i = static_cast<std::size_t>(col - 1); i < row.size(); ++i)
            if (row[i].glyph != " " || row[i].fg != -1 || row[i].bg != -1 || row[i].reverse) return false;
        return true;
    }

    bool erasesInColour_ = false;

    // The first cell that differs from what is expected, "" when every one matches.
    std::string mismatch(const StyledScreen& shown, const std::vector<ExpectedCell>& cells) const {
        for (const auto& cell : cells) {
            const auto& got = shown[cell.row - 1][cell.col - 1];
            auto problem = glyphMismatch(got, cell.ch, utf8());
            if (problem.empty() && !(erasesInColour_ && inErasedTail(shown[cell.row - 1], cell.col)))
                problem = styleMismatch(got, cell.ch, cell.attr, colours());
            if (!problem.empty())
                return "row " + std::to_string(cell.row) + " col " + std::to_string(cell.col) + ": " + problem;
        }
        return {};
    }

    // Waits until the screen shows `cells`; on failure, names the first difference.
    ::testing::AssertionResult shows(TmuxSession& session, const std::vector<ExpectedCell>& cells) {
        if (session.waitUntil([&](const StyledScreen& s) { return mismatch(s, cells).empty(); }))
            return ::testing::AssertionSuccess();
        return ::testing::AssertionFailure() << mismatch(session.styledScreen(), cells) << "\n" << session.dump();
    }

    ::testing::AssertionResult cursorAt(TmuxSession& session, int row, int col) {
        auto want = std::make_pair(row, col);
        for (int tries = 0; tries < 100 && session.cursor() != want; ++tries) std::this_thread::sleep_for(20ms);
        auto got = session.cursor();
        if (got == want) return ::testing::AssertionSuccess();
        return ::testing::AssertionFailure() << "cursor at " << got.first << "," << got.second << ", expected " << row
                                             << "," << col << "\n" << session.dump();
    }

    // Presses keys and waits for their effect on the screen.
    ::testing::AssertionResult press(TmuxSession& session, std::string_view keys, const std::vector<ExpectedCell>& cells) {
        session.send(keys);
        auto result = shows(session, cells);
        if (!result) result << "after " << keys;
        return result;
    }
};

// Text written from (row, col) in one attribute.
void addText(std::vector<ExpectedCell>& cells, int row, int col, std::string_view text, std::uint8_t attr) {
    for (std::size_t i = 0; i < text.size(); ++i)
        cells.push_back({row, col + static_cast<int>(i), static_cast<std::uint8_t>(text[i]), attr});
}

// The whole menu screen: data2.dat, the "1" of the title and item `selected` in yellow on red.
std::vector<ExpectedCell> menuScreen(int selected) {
    auto image = readScreenImage(builtScreenImage("data2.dat"));
    image[25] = {'1', 0x1B};
    const auto& item = kMenuItems[selected - 1];
    for (std::size_t i = 0; item.text[i]; ++i)
        image[(item.row - 1) * 80 + item.col - 1 + i] = {static_cast<std::uint8_t>(item.text[i]), kSelectedAttr};
    std::vector<ExpectedCell> cells;
    for (int i = 0; i < 2000; ++i) cells.push_back({i / 80 + 1, i % 80 + 1, image[i].ch, image[i].attr});
    return cells;
}

constexpr std::uint8_t kLabelAttr = 0x0E;   // yellow on black
constexpr std::uint8_t kValueAttr = 0x0C;   // light red on black
constexpr std::uint8_t kPromptAttr = 0x0F;  // white on black
constexpr std::uint8_t kFrameAttr = 0x19;   // light blue on blue
constexpr std::uint8_t kTextAttr = 0x13;    // cyan on blue

const char* const kLabels[] = {
    "1]. Divider character #1 : ", "2]. Divider character #2 : ", "3]. Character #1 Color   : ",
    "4]. Character #2 Color   : ", "5]. News Text Color      : ", "6]. ASCII News File Path : ",
    "7]. ANSI News File Path  : ",
};

// The form with the seven values, down to its selection prompt.
std::vector<ExpectedCell> settingsForm(const std::vector<std::string>& values) {
    std::vector<ExpectedCell> cells;
    for (int row = 1; row <= 7; ++row) {
        addText(cells, row, 1, kLabels[row - 1], kLabelAttr);
        addText(cells, row, 28, values[row - 1], kValueAttr);
    }
    addText(cells, 10, 1, "Select a number to edit, [S]ave, or [C]ancel ]> ", kPromptAttr);
    return cells;
}

// The editor's frame around rows 3-24 and columns 2-77, the status text on its bottom edge, the
// commands line above it, and the window's rows showing `rows` from row 3 (the rest blank).
std::vector<ExpectedCell> editorScreen(const std::vector<std::string>& rows) {
    std::vector<ExpectedCell> cells;
    addText(cells, 1, 1, " Commands: [F2] Save, [ESC] Abort, [^Y] Delete Line, [^U] Undo.", 0x0B);
    cells.push_back({2, 1, 213, kFrameAttr});
    cells.push_back({2, 78, 184, kFrameAttr});
    cells.push_back({25, 1, 212, kFrameAttr});
    cells.push_back({25, 78, 190, kFrameAttr});
    for (int col = 2; col <= 77; ++col) {
        cells.push_back({2, col, 205, kFrameAttr});
        if (col < 5 || col > 26) cells.push_back({25, col, 205, kFrameAttr});
    }
    addText(cells, 25, 5, "(Ins)(Norm)(Pad)(Edit)", kFrameAttr);
    for (int row = 3; row <= 24; ++row) {
        cells.push_back({row, 1, 179, kFrameAttr});
        cells.push_back({row, 78, 179, kFrameAttr});
        std::string line = row - 3 < static_cast<int>(rows.size()) ? rows[row - 3] : "";
        line.resize(76, ' ');
        addText(cells, row, 2, line, kTextAttr);
    }
    return cells;
}

// The lines "L<first>" to "L<last>", the last one with the blank the editor's text starts with.
std::vector<std::string> numberedLines(int first, int last) {
    std::vector<std::string> lines;
    for (int n = first; n <= last; ++n) lines.push_back("L" + std::to_string(n) + (n == 30 ? " " : ""));
    return lines;
}

TEST_P(TerminalMatrix, MenuIsReadableInItsColoursAndUpAndDownMoveTheSelection) {
    auto session = startHere();
    ASSERT_TRUE(reachMenu(*session)) << session->dump();
    ASSERT_TRUE(shows(*session, menuScreen(1)));
    const struct {
        const char* key;
        int selected;
    } steps[] = {{"<Down>", 2}, {"<Down>", 3}, {"<Down>", 1}, {"<Up>", 3}, {"<Up>", 2}};
    for (const auto& step : steps) ASSERT_TRUE(press(*session, step.key, menuScreen(step.selected)));
    session->send("<Esc>");
    ASSERT_TRUE(session->waitForExit()) << session->dump();
    EXPECT_EQ(session->exitStatus(), 0) << session->errors();
    EXPECT_EQ(session->sttyAfter(), session->sttyBefore());
}

TEST_P(TerminalMatrix, SettingsFormShowsItsColoursAndAColourAnswerIsSaved) {
    auto session = startHere();
    ASSERT_TRUE(reachMenu(*session)) << session->dump();
    ASSERT_TRUE(press(*session, "<Enter>", settingsForm({"=", "-", "12", "14", "11", "NEWS.TXT", "NEWS.ANS"})));

    // The colour list shows every colour in itself: the bright ones bright, or bold.
    session->send("3");
    ASSERT_TRUE(session->waitFor("Enter number of color you would like (see above) ]>")) << session->dump();
    const std::string list = " 1  2  3  4  5  6  7  8  9  10  11  12  13  14  15";
    int listRow = 0;
    auto rows = session->screen();
    for (int row = 1; row <= 25; ++row)
        if (rows[row - 1] == list) listRow = row;
    ASSERT_NE(listRow, 0) << session->dump();
    std::vector<ExpectedCell> colourList;
    for (int colour = 1, col = 1; colour <= 15; ++colour) {
        std::string number = std::to_string(colour);
        addText(colourList, listRow, col + 1, number, static_cast<std::uint8_t>(colour));
        col += static_cast<int>(number.size()) + 2;
    }
    addText(colourList, listRow + 3, 1, "Enter number of color you would like (see above) ]> ", kLabelAttr);
    EXPECT_TRUE(shows(*session, colourList));

    // A form command from end to end: the answer typed, the form drawn again, the file saved.
    ASSERT_TRUE(press(*session, "9<Enter>", settingsForm({"=", "-", "9", "14", "11", "NEWS.TXT", "NEWS.ANS"})));
    ASSERT_TRUE(press(*session, "s", menuScreen(1)));
    EXPECT_EQ(readFile(folder.path() / "dezidu.cfg"), "=\r\n-\r\n9\r\n14\r\n11\r\nNEWS.TXT\r\nNEWS.ANS\r\n");
}

TEST_P(TerminalMatrix, EditorFrameIsReadableAndTheEditingKeysWork) {
    auto session = startHere();
    ASSERT_TRUE(reachMenu(*session)) << session->dump();
    session->send("<Down><Enter>");
    ASSERT_TRUE(session->waitFor("Subject:")) << session->dump();
    ASSERT_TRUE(press(*session, "Matrix<Enter>", editorScreen({" "})));
    EXPECT_TRUE(cursorAt(*session, 3, 2));

    // Thirty lines: the window of 22 rows scrolls to show the last 22.
    std::string typing;
    for (int n = 1; n <= 30; ++n) typing += "L" + std::to_string(n) + (n < 30 ? "<Enter>" : "");
    ASSERT_TRUE(press(*session, typing, editorScreen(numberedLines(9, 30))));
    EXPECT_TRUE(cursorAt(*session, 24, 5));

    // A page is the window's height less one; the cursor keeps its row, or comes onto the last line.
    ASSERT_TRUE(press(*session, "<PgUp>", editorScreen(numberedLines(1, 22))));
    EXPECT_TRUE(cursorAt(*session, 24, 5));
    ASSERT_TRUE(press(*session, "<PgDn>", editorScreen(numberedLines(22, 30))));
    EXPECT_TRUE(cursorAt(*session, 11, 5));
    session->send("<Up>");
    EXPECT_TRUE(cursorAt(*session, 10, 5));
    session->send("<Home>");
    EXPECT_TRUE(cursorAt(*session, 10, 2));

    // Home again goes to the start of the text; Del takes its first character.
    ASSERT_TRUE(press(*session, "<Home>", editorScreen(numberedLines(1, 22))));
    EXPECT_TRUE(cursorAt(*session, 3, 2));
    auto edited = numberedLines(1, 22);
    edited[0] = "1";
    ASSERT_TRUE(press(*session, "<Del>", editorScreen(edited)));
    session->send("<End>");
    EXPECT_TRUE(cursorAt(*session, 3, 3));
    edited[0] = "1!";
    ASSERT_TRUE(press(*session, "!", editorScreen(edited)));
    EXPECT_TRUE(cursorAt(*session, 3, 4));

    // F5: the text fills the screen from row 2, without the frame; F5 again brings the frame back.
    std::vector<ExpectedCell> fullScreen;
    for (int row = 2; row <= 24; ++row) {
        std::string line = edited.size() > static_cast<std::size_t>(row - 2) ? edited[row - 2] : "L23";
        line.resize(80, ' ');
        addText(fullScreen, row, 1, line, kTextAttr);
    }
    ASSERT_TRUE(press(*session, "<F5>", fullScreen));
    EXPECT_TRUE(cursorAt(*session, 2, 3));
    ASSERT_TRUE(press(*session, "<F5>", editorScreen(edited)));
    EXPECT_TRUE(cursorAt(*session, 3, 4));

    // F2 publishes the text as the keys made it.
    session->send("<F2>");
    ASSERT_TRUE(session->waitForExit()) << session->dump();
    EXPECT_EQ(session->exitStatus(), 0) << session->errors();
    std::string body = "1!\r\n";
    for (int n = 2; n <= 30; ++n) body += "L" + std::to_string(n) + (n == 30 ? " " : "") + "\r\n";
    auto news = readFile(folder.path() / "NEWS.TXT");
    EXPECT_NE(news.find("\r\n\r\n" + body + "\r\nPosted with Dezidu\r\n"), std::string::npos) << news;
    EXPECT_EQ(session->sttyAfter(), session->sttyBefore());
}

INSTANTIATE_TEST_SUITE_P(Terminals, TerminalMatrix,
                         ::testing::Combine(::testing::ValuesIn(kTerminals), ::testing::ValuesIn(kLocales)), paramName);

}  // namespace
}  // namespace dezidu::testing
