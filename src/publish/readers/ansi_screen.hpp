// The news file as a caller's ANSI terminal draws it: the bytes of a file drawn into PC cells
// 80 columns wide, by the ANSI.SYS rules that BBS terminals share. The interpreter reads the file
// as a stream: it holds only the caller's screen, the last 25 rows (the only ones that cursor
// moves and erases can reach), and hands each row on once nothing later can change it. Nothing
// here touches a terminal; the viewer, the health check and the web pages read the cells.
#pragma once

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

#include "platform/machine/screen_memory.hpp"

namespace dezidu {

constexpr int kAnsiColumns = 80;
constexpr int kAnsiScreenRows = 25;  // a caller's screen
// The most rows a picture held whole in memory has (see drawAnsi): a file that goes on below
// them is drawn on over its last row, so the picture's size stays bounded whatever the file holds.
constexpr int kAnsiMostRows = 1'000'000;

struct AnsiOptions {
    // Blink (SGR 5) gives a bright background instead: bit 7 of the attribute is then the
    // background's intensity, and reverse video keeps bright colours bright.
    bool iceColours = false;
    // False draws the file as a terminal without ANSI does: ESC is a glyph like any other byte.
    bool sequences = true;
    // The most rows the picture gets; 0: as many as the file fills (the interpreter itself holds
    // only 25 of them).
    std::int64_t mostRows = 0;
    // False, for a listener that takes no rows: no cell is drawn and no row handed on, and the
    // rest (the other notes, the offset, the rows counted) is the same.
    bool cells = true;
};

// A sequence that was not drawn: what the interpreter does not know, skipped whole.
struct SkippedSequence {
    std::size_t offset = 0;  // of its ESC
    std::size_t length = 0;
};

using AnsiRow = std::span<const Cell, kAnsiColumns>;

// What the interpreter hands on as it draws. Each is told in the order of the file.
class AnsiListener {
public:
    virtual ~AnsiListener() = default;
    // A row (counted from 0) that nothing later in the file can change: rows come in order, each once.
    virtual void finishedRow(std::int64_t /*row*/, AnsiRow /*cells*/) {}
    // A glyph written in column 80, which moved the cursor to a new row; `line` counts the
    // file's LF bytes from 1.
    virtual void lastColumnGlyph(std::size_t /*offset*/, int /*line*/) {}
    // A sequence that was not drawn; `head` holds its first bytes (up to kSequenceHead of them).
    virtual void skippedSequence(const SkippedSequence& /*sequence*/, int /*line*/, std::string_view /*head*/) {}
};

// Draws from row 1, column 1, in light grey on black:
// - each byte a CP437 glyph, except CR (column 1), LF (next row, column 1), TAB (to the next of
//   the columns 9, 17, ... 73, and 80 at most), BS (one column back, never past column 1), BEL
//   (nothing to see) and byte 26, which ends the picture;
// - a glyph written in column 80 moves the cursor to the next row at once;
// - SGR 0 1 5 7 22 25 27 30-37 39 40-47 49; CUU CUD CUF CUB CUP HVP (counted from the top of the
//   caller's screen, the last 25 rows drawn); ED 0 1 2 and EL 0 1 2 on that screen (erased cells
//   blank in the current colours; ED 2 also puts the cursor at the screen's top left); save and
//   restore of the cursor's place on the screen (ESC[s, ESC[u);
// - an SGR with parameters outside that set still applies the ones it knows, as terminals do,
//   but is noted as skipped;
// - any other sequence is skipped and noted; a CSI cut short by a byte that cannot belong to it
//   is skipped up to that byte, which then counts on its own.
// A cursor move goes no higher than the screen's top and lands at most one screen below the
// rows drawn so far. A line end at the very end of the file opens no row of its own. The
// interpreter is a value: a copy taken between two feeds carries on from there.
class AnsiInterpreter {
public:
    static constexpr std::size_t kSequenceHead = 32;

    explicit AnsiInterpreter(AnsiOptions options = {});

    // Draws the next bytes of the file. Returns false once a byte 26 has ended the picture;
    // the bytes after it are not drawn.
    bool feed(std::string_view bytes, AnsiListener& listener);
    // The end of the file: a sequence cut short is noted, and the rows still open are handed on.
    void finish(AnsiListener& listener);

    std::size_t offset() const { return offset_; }  // bytes taken, up to the byte 26 if one came
    bool ended() const { return ended_; }            // a byte 26 came
    std::int64_t rowsStarted() const { return rows_; }  // rows opened so far
    std::int64_t rowsHandedOn() const { return handedOn_; }
    // Whether what comes next is drawn as from a fresh start: no sequence under way, the cursor
    // in column 1 of the last row opened (or of the first, at the very start) with nothing drawn
    // in it yet. Bytes of text, CR, LF, TAB, BS and SGR sequences drawn from here depend only on
    // themselves and the rendition.
    bool atFreshRow() const {
        return parse_ == Parse::text && col_ == 0 && (rows_ == 0 || (row_ == rows_ - 1 && !lastRowDrawn_));
    }
    // The rendition the next glyph is drawn in, as one number (the same number, the same rendition).
    int renditionCode() const {
        return rendition_.foreground | rendition_.background << 3 | rendition_.bold << 6 | rendition_.blink << 7 |
               rendition_.reverse << 8;
    }

private:
    enum class Parse : std::uint8_t { text, escape, escapeIntermediate, csi };

    struct Rendition {
        int foreground = 7;  // ANSI colour numbers 0-7
        int background = 0;
        bool bold = false;
        bool blink = false;
        bool reverse = false;
    };

    void byte(unsigned char b, AnsiListener& listener);
    void control(unsigned char b, AnsiListener& listener);
    void glyph(unsigned char b, AnsiListener& listener);
    const char* passText(const char* begin, const char* at, const char* end);
    void glyphs(std::string_view run, AnsiListener& listener);
    void startSequence();
    std::size_t repeatedRendition(std::string_view bytes) const;
    void keepRendition(std::string_view sequence);
    std::size_t wholeSequence(std::string_view bytes, AnsiListener& listener);
    void sequenceByte(unsigned char b, AnsiListener& listener);
    void endSequence(bool understood, AnsiListener& listener);
    void addNumber();
    bool carryOut(char final, AnsiListener& listener);
    bool rendition();
    bool eraseDisplay(int mode, AnsiListener& listener);
    bool eraseLine(int mode, AnsiListener& listener);
    void blank(std::int64_t row1, int col1, std::int64_t row2, int col2);
    std::int64_t screenTop() const { return std::max<std::int64_t>(0, rows_ - kAnsiScreenRows); }
    void moveToRow(std::int64_t row, AnsiListener& listener);
    void openRowsTo(std::int64_t row, AnsiListener& listener);
    Cell& at(std::int64_t row, int col) {
        return screen_[static_cast<std::size_t>(row % kAnsiScreenRows)][static_cast<std::size_t>(col)];
    }

    AnsiOptions options_;
    std::array<std::array<Cell, kAnsiColumns>, kAnsiScreenRows> screen_{};  // row r at r % 25
    std::int64_t rows_ = 0;      // rows opened
    std::int64_t handedOn_ = 0;  // rows handed on as finished
    bool lastRowDrawn_ = false;  // whether anything was drawn in the last row opened
    std::int64_t row_ = 0;
    int col_ = 0;
    std::int64_t slotRow_ = -1;  // the row whose place in screen_ is slot_
    std::size_t slot_ = 0;
    std::int64_t savedRow_ = 0;  // on the screen: the row counted from its top
    int savedCol_ = 0;
    Rendition rendition_;
    std::uint8_t attr_ = 0x07;  // of rendition_
    std::size_t offset_ = 0;
    int line_ = 1;
    bool ended_ = false;

    // The sequence being read.
    Parse parse_ = Parse::text;
    std::size_t sequenceStart_ = 0, sequenceLength_ = 0;
    std::array<char, kSequenceHead> head_{};
    std::array<int, 16> numbers_{};
    std::size_t count_ = 0;
    int number_ = -1;
    bool plain_ = true;  // only digits and ';' as parameters, no intermediates, not too many
    // The last SGR, when it was carried out whole and understood and no other came after it: its
    // repeat changes nothing, as each of its parameters sets a part of the colours to a value.
    std::uint64_t lastRendition_[2] = {}, lastRenditionMask_[2] = {};  // its bytes, as they lie in memory
    std::size_t lastRenditionLength_ = 0;
};

// The whole picture of a file held in memory, for callers that want every row at once: `rows`
// rows of 80 cells, at most kAnsiMostRows of them.
struct AnsiPicture {
    int rows = 0;
    std::vector<Cell> cells;  // rows * 80 cells, row by row
    bool iceColours = false;  // how bit 7 of the attributes is to be shown
    std::vector<SkippedSequence> skipped;
    // Offsets of the glyphs written in column 80, each of which moved the cursor to a new row.
    std::vector<std::size_t> lastColumnGlyphs;
    // Offset of a byte 26, which ends what a caller sees; the file's size when there is none.
    std::size_t shownLength = 0;

    // Row counted from 1, column 1-80.
    Cell cell(int row, int col) const {
        return cells[static_cast<std::size_t>(row - 1) * kAnsiColumns + static_cast<std::size_t>(col - 1)];
    }
};

AnsiPicture drawAnsi(std::string_view bytes, AnsiOptions options = {});

}  // namespace dezidu
