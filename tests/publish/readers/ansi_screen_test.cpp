// The news file as a caller's ANSI terminal draws it: glyphs, controls, colours, cursor moves,
// erases, the column-80 rule, byte 26 and the sequences the interpreter does not know.
#include "publish/readers/ansi_screen.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "publish/colour_table.hpp"
#include "support/heap_use.hpp"

namespace dezidu {
namespace {

// The glyphs of one row (counted from 1), trailing blanks removed.
std::string rowText(const AnsiPicture& picture, int row) {
    std::string text;
    for (int col = 1; col <= kAnsiColumns; ++col) text += static_cast<char>(picture.cell(row, col).ch);
    return text.substr(0, text.find_last_not_of(' ') + 1);
}

std::vector<std::string> rowsOf(const AnsiPicture& picture) {
    std::vector<std::string> rows;
    for (int row = 1; row <= picture.rows; ++row) rows.push_back(rowText(picture, row));
    return rows;
}

using Rows = std::vector<std::string>;

TEST(AnsiScreen, BytesAndControlsLandWhereATerminalPutsThem) {
    const struct {
        std::string in;
        Rows rows;
    } cases[] = {
        {"ab\r\ncd", {"ab", "cd"}},
        {"ab\ncd", {"ab", "cd"}},  // a lone LF starts the next row at column 1
        {"abc\rX", {"Xbc"}},
        {"a\tb", {"a       b"}},
        {"12345678\tb", {"12345678        b"}},
        {std::string(75, '.') + "\tZ", {std::string(79, '.').replace(75, 4, "    ") + "Z"}},  // TAB stops at column 80
        {"abc\bX", {"abX"}},
        {"\b\bX", {"X"}},  // never back past column 1
        {"a\x07" "b", {"ab"}},  // the bell draws nothing
        {"\x01\x0c\x7f", {"\x01\x0c\x7f"}},  // other control bytes show their PC glyphs
        {"", {}},
        {"\r\n", {""}},  // a line end at the end opens no row
        {"a\r\n\r\n", {"a", ""}},
        {"a\r\n\x1b[K", {"a", ""}},  // an erase draws in the row it opens
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.in);
        EXPECT_EQ(rowsOf(drawAnsi(c.in)), c.rows);
    }
}

TEST(AnsiScreen, AGlyphInColumn80MovesToTheNextRowAtOnce) {
    auto full = drawAnsi(std::string(80, 'x') + "\r\ny");
    EXPECT_EQ(rowsOf(full), (Rows{std::string(80, 'x'), "", "y"}));  // the extra empty row
    EXPECT_EQ(full.lastColumnGlyphs, (std::vector<std::size_t>{79}));

    auto narrower = drawAnsi(std::string(79, 'x') + "\r\ny");
    EXPECT_EQ(rowsOf(narrower), (Rows{std::string(79, 'x'), "y"}));
    EXPECT_TRUE(narrower.lastColumnGlyphs.empty());

    // Colour sequences take no column: 80 glyphs between them still fill the row.
    auto coloured = drawAnsi("\x1b[1;31m" + std::string(40, '=') + "\x1b[0;32m" + std::string(40, '-') + "\r\n");
    EXPECT_EQ(coloured.rows, 2);  // the extra empty row, and none for the line end
    EXPECT_EQ(coloured.lastColumnGlyphs.size(), 1u);
}

TEST(AnsiScreen, Byte26EndsWhatTheCallerSees) {
    std::string file = "News\r\n\x1aSAUCE00 title";
    auto picture = drawAnsi(file);
    EXPECT_EQ(rowsOf(picture), (Rows{"News"}));
    EXPECT_EQ(picture.shownLength, 6u);
    EXPECT_EQ(drawAnsi("abc").shownLength, 3u);
}

TEST(AnsiScreen, SelectGraphicRenditionGivesThePcAttribute) {
    const struct {
        std::string sgr;
        std::uint8_t attr;
    } cases[] = {
        {"", 0x07},
        {"\x1b[1;31m", 0x0C},          // bold red: light red
        {"\x1b[0;34m", 0x01},          // blue
        {"\x1b[33;44m", 0x16},         // brown on blue
        {"\x1b[1m\x1b[22m", 0x07},     // bold off again
        {"\x1b[5m", 0x87},             // blink
        {"\x1b[5m\x1b[25m", 0x07},
        {"\x1b[7m", 0x70},             // reverse
        {"\x1b[7;27m", 0x07},
        {"\x1b[1;7;31;44m", 0x49},     // reverse: the bold stays with the foreground
        {"\x1b[32;45m\x1b[39;49m", 0x07},
        {"\x1b[1;32;41m\x1b[m", 0x07},  // an empty SGR resets
        {"\x1b[1;32;41m\x1b[0m", 0x07},
        {"\x1b[;1m", 0x0F},            // an empty place is 0
        {"\x1b[47m\x1b[30m", 0x70},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.sgr);
        auto picture = drawAnsi(c.sgr + "x");
        EXPECT_EQ(picture.cell(1, 1).ch, 'x');
        EXPECT_EQ(picture.cell(1, 1).attr, c.attr);
        EXPECT_TRUE(picture.skipped.empty());
    }
}

TEST(AnsiScreen, EveryColourOfTheNewsFilesShowsAsItsPcColour) {
    for (int colour = 1; colour < kColourCount; ++colour) {
        SCOPED_TRACE(colour);
        auto picture = drawAnsi("\x1b[44m" + std::string(ColourTable[static_cast<std::size_t>(colour)]) + "x");
        // Entries 1-7 reset first, so the blue background set before them is gone; the bright
        // ones only add bold and a foreground.
        EXPECT_EQ(picture.cell(1, 1).attr, colour < 8 ? colour : 0x10 | colour);
    }
}

TEST(AnsiScreen, IceColoursMakeBlinkABrightBackground) {
    AnsiOptions ice{.iceColours = true};
    auto picture = drawAnsi("\x1b[5;44mx", ice);
    EXPECT_TRUE(picture.iceColours);
    EXPECT_EQ(picture.cell(1, 1).attr, 0x97);  // bit 7: light blue background
    EXPECT_FALSE(drawAnsi("x").iceColours);
    // Reverse video keeps a bright colour bright where it goes.
    EXPECT_EQ(drawAnsi("\x1b[1;7;31;44mx", ice).cell(1, 1).attr, 0xC1);
    EXPECT_EQ(drawAnsi("\x1b[5;7;31;44mx", ice).cell(1, 1).attr, 0x49);
}

TEST(AnsiScreen, CursorMoves) {
    const struct {
        std::string in;
        Rows rows;
    } cases[] = {
        {"\x1b[5Cx", {"     x"}},
        {"\x1b[Cx", {" x"}},
        {"\x1b[0Cx", {" x"}},  // a count of 0 moves one
        {"abc\x1b[2Dx", {"axc"}},
        {"ab\x1b[9Dx", {"xb"}},
        {"a\r\nb\x1b[Ac", {"ac", "b"}},
        {"a\x1b[9Ab", {"ab"}},  // never above the first row
        {"a\x1b[2Bb", {"a", "", " b"}},
        {"abc\x1b[3;5Hx", {"abc", "", "    x"}},
        {"abc\x1b[2;2fx", {"abc", " x"}},
        {"abc\r\ndef\x1b[Hx", {"xbc", "def"}},
        {"abc\x1b[;3Hx", {"abx"}},
        {"\x1b[200Cxy", {std::string(79, ' ') + "x", "y"}},  // a move stops at column 80
        {"\x1b[1;200Hx", {std::string(79, ' ') + "x"}},
        {"ab\x1b[s\r\n\r\ncd\x1b[ux", {"abx", "", "cd"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.in);
        auto picture = drawAnsi(c.in);
        EXPECT_EQ(rowsOf(picture), c.rows);
        EXPECT_TRUE(picture.skipped.empty());
    }
}

TEST(AnsiScreen, AMoveFarDownLandsOneScreenBelowThePicture) {
    auto picture = drawAnsi("\x1b[9999Bx\x1b[9999;1Hy");
    EXPECT_EQ(picture.rows, 50);
    EXPECT_EQ(picture.cell(25, 1).ch, 'x');
    EXPECT_EQ(picture.cell(50, 1).ch, 'y');
}

TEST(AnsiScreen, ErasesBlankInTheCurrentColours) {
    const struct {
        std::string in;
        Rows rows;
    } cases[] = {
        {"abc\r\ndef\x1b[2Jx", {"x", ""}},
        {"abcdef\x1b[3D\x1b[K", {"abc"}},
        {"abcdef\x1b[3D\x1b[0K", {"abc"}},
        {"abcdef\x1b[3D\x1b[1K", {"    ef"}},
        {"abcdef\x1b[3D\x1b[2K", {""}},
        {"ab\r\ncd\x1b[1;2H\x1b[J", {"a", ""}},
        {"ab\r\ncd\x1b[2;1H\x1b[1J", {"", " d"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.in);
        EXPECT_EQ(rowsOf(drawAnsi(c.in)), c.rows);
    }
    auto blue = drawAnsi("abc\x1b[44m\x1b[2K");
    for (int col = 1; col <= kAnsiColumns; ++col) EXPECT_EQ(blue.cell(1, col), (Cell{' ', 0x17})) << col;
}

TEST(AnsiScreen, EraseDisplayReachesOnlyTheCallersScreen) {
    std::string file;
    for (int line = 1; line <= 30; ++line) file += "line " + std::to_string(line) + "\r\n";
    auto picture = drawAnsi(file + "\x1b[2Jtop");
    EXPECT_EQ(picture.rows, 31);
    EXPECT_EQ(rowText(picture, 6), "line 6");  // scrolled off before the erase
    EXPECT_EQ(rowText(picture, 7), "top");     // the top of the 25 rows the caller sees
    EXPECT_EQ(rowText(picture, 8), "");
}

TEST(AnsiScreen, UnknownSequencesAreSkippedWholeAndNoted) {
    const struct {
        std::string in;
        Rows rows;
        std::vector<std::size_t> offsets, lengths;
    } cases[] = {
        {"\x1b[?7hA", {"A"}, {0}, {5}},
        {"\x1b[5nA", {"A"}, {0}, {4}},
        {"x\x1b(BA", {"xA"}, {1}, {3}},
        {"\x1b" "cA", {"A"}, {0}, {2}},
        {"A\x1b[12", {"A"}, {1}, {4}},  // cut short by the end of the file
        {"\x1b[12\r\nA", {"", "A"}, {0}, {4}},  // cut short by a control byte, which still counts
        {"A\x1b", {"A"}, {1}, {1}},
        {"\x1b\x1b[1mA", {"A"}, {0}, {1}},
        {"\x1b[3JA", {"A"}, {0}, {4}},
        {"\x1b[4mA\x1b[38;5;1mB", {"AB"}, {0, 5}, {4, 9}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.in);
        auto picture = drawAnsi(c.in);
        EXPECT_EQ(rowsOf(picture), c.rows);
        std::vector<std::size_t> offsets, lengths;
        for (auto s : picture.skipped) {
            offsets.push_back(s.offset);
            lengths.push_back(s.length);
        }
        EXPECT_EQ(offsets, c.offsets);
        EXPECT_EQ(lengths, c.lengths);
    }
    // What it knows of a sequence it does not know whole still applies.
    auto partly = drawAnsi("\x1b[1;4;31mA");
    EXPECT_EQ(partly.cell(1, 1).attr, 0x0C);
    EXPECT_EQ(partly.skipped.size(), 1u);
    // The numbers after an extended colour are its own, never blink or bold.
    EXPECT_EQ(drawAnsi("\x1b[38;5;1mA").cell(1, 1).attr, 0x07);
    EXPECT_EQ(drawAnsi("\x1b[32;48;2;1;5;7mA").cell(1, 1).attr, 0x02);
}

TEST(AnsiScreen, WithoutSequencesEscIsAGlyph) {
    auto picture = drawAnsi("\x1b[1mA", {.sequences = false});
    EXPECT_EQ(rowsOf(picture), (Rows{"\x1b[1mA"}));
    EXPECT_EQ(picture.cell(1, 5).attr, 0x07);
    EXPECT_TRUE(picture.skipped.empty());
}

TEST(AnsiScreen, ANewsFileOfThousandsOfLinesIsDrawnWhole) {
    std::string file;
    for (int line = 1; line <= 5000; ++line) file += "\x1b[1;3" + std::to_string(line % 8) + "mline " + std::to_string(line) + "\r\n";
    auto picture = drawAnsi(file);
    ASSERT_EQ(picture.rows, 5000);  // the last line end opens no row
    EXPECT_EQ(rowText(picture, 4321), "line 4321");
    EXPECT_EQ(picture.cell(4321, 1).attr, 0x0C);  // line 4321 is in ESC[1;31m: light red
}

// More lines than the picture may have, and moves far below them: the picture stops at its
// bound, and what comes below is drawn on its last row.
TEST(AnsiScreenBound, APictureHasAtMostItsBoundOfRowsWhateverTheFileHolds) {
    const struct {
        const char* name;
        std::string bytes;
    } cases[] = {
        {"line ends", std::string(kAnsiMostRows + 10, '\n') + "X"},
        {"cursor moves down", [] {
             std::string moves;
             for (int i = 0; i < kAnsiMostRows / 20 + 10; ++i) moves += "\n\x1b[24B";
             return moves + "X";
         }()},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto picture = drawAnsi(c.bytes);
        EXPECT_EQ(picture.rows, kAnsiMostRows);
        ASSERT_EQ(picture.cells.size(), static_cast<std::size_t>(kAnsiMostRows) * kAnsiColumns);
        EXPECT_EQ(picture.cell(kAnsiMostRows, 1).ch, 'X');
    }
}


}  // namespace
}  // namespace dezidu

namespace dezidu {
namespace {

// Counts the rows handed on and checks they come in order, each once.
class RowCounter : public AnsiListener {
public:
    void finishedRow(std::int64_t row, AnsiRow) override {
        EXPECT_EQ(row, rows);
        ++rows;
    }
    std::int64_t rows = 0;
};

TEST(AnsiInterpreter, HostileInputIsDrawnInTheSameMemoryWhateverItsSize) {
    const struct {
        const char* input;
        std::string piece;
        std::int64_t rowsPerPiece;  // of 4 KiB pieces: cursor moves and line ends open rows
    } cases[] = {
        {"moves far down", [] { std::string s; while (s.size() < 4096) s += "\x1b[99B"; return s.substr(0, 4095) + "x"; }(), 0},
        {"line feeds", std::string(4096, '\n'), 4096},
        {"an endless sequence", "\x1b[" + std::string(4094, '1'), 0},
        {"glyphs in column 80", std::string(4096, '#'), 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.input);
        AnsiInterpreter interpreter;
        RowCounter counter;
        std::size_t before = testing::heapInUse();
        testing::resetHeapPeak();
        for (int i = 0; i < 4096; ++i) interpreter.feed(c.piece, counter);  // 16 MiB
        interpreter.finish(counter);
        // What it holds does not grow with the input: nothing at all is taken from the heap.
        EXPECT_EQ(testing::heapPeak(), before);
        if (c.rowsPerPiece) {
            EXPECT_EQ(counter.rows, c.rowsPerPiece * 4096);
        }
        EXPECT_EQ(counter.rows, interpreter.rowsHandedOn());
        EXPECT_EQ(interpreter.offset(), 4096u * c.piece.size());
    }
}

TEST(AnsiInterpreter, MovesReachOnlyTheCallersScreen) {
    std::string file;
    for (int line = 1; line <= 40; ++line) file += "line " + std::to_string(line) + "\r\n";
    // 41 rows opened: the screen is rows 17-41. Up 99 stops at its top, and so does a
    // position; a restored place is on the screen.
    auto picture = drawAnsi(file + "\x1b[s\x1b[99AU\x1b[3;1HP\x1b[uR");
    EXPECT_EQ(rowText(picture, 16), "line 16");
    EXPECT_EQ(rowText(picture, 17), "Uine 17");
    EXPECT_EQ(rowText(picture, 19), "Pine 19");
    EXPECT_EQ(rowText(picture, 41), "R");
    // The same bytes in pieces of any size draw the same picture.
    for (std::size_t piece : {1u, 7u, 4096u}) {
        AnsiPicture pieces;
        class Keep : public AnsiListener {
        public:
            explicit Keep(std::vector<Cell>& cells) : cells_(cells) {}
            void finishedRow(std::int64_t, AnsiRow row) override { cells_.insert(cells_.end(), row.begin(), row.end()); }
            std::vector<Cell>& cells_;
        } keep(pieces.cells);
        AnsiInterpreter interpreter;
        std::string bytes = file + "\x1b[1;31mred\x1b[2J\x1b[12;5Hx\x1b[?7h";
        for (std::size_t at = 0; at < bytes.size(); at += piece) interpreter.feed(std::string_view(bytes).substr(at, piece), keep);
        interpreter.finish(keep);
        EXPECT_EQ(pieces.cells, drawAnsi(bytes).cells) << piece;
    }
}

}  // namespace
}  // namespace dezidu
