// The screen memory drawn on a real terminal: the renderer keeps what the terminal shows, compares
// each new screen with it, and gives the bytes that bring the terminal there with the cheapest of
// the terminal's own means (colour changes only where they change, erasing, inserting and
// deleting characters, scrolling a region, the shortest cursor move).
#pragma once

#include <array>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/machine/front_end.hpp"
#include "platform/terminal/cell_look.hpp"
#include "platform/terminal/cursor_motion.hpp"
#include "platform/terminal/pen.hpp"
#include "platform/terminal/terminal_description.hpp"

namespace dezidu {

class TerminalRenderer {
public:
    // `utf8`: the terminal shows Unicode; otherwise ASCII and the alternate character set.
    // `lineFeedReturns`: the terminal's output turns each line feed into CR LF (ONLCR).
    TerminalRenderer(TerminalDescription terminal, bool utf8, bool lineFeedReturns = false);
    TerminalRenderer(const TerminalRenderer&) = delete;
    TerminalRenderer& operator=(const TerminalRenderer&) = delete;

    // The terminal has just been cleared to blanks in its default colours, with plain attributes,
    // the normal character set, rows scrolling over the whole screen and the cursor in the top
    // left corner; it has `lines` rows of `cols` columns.
    void screenCleared(int lines, int cols);

    // The bytes that make the terminal show `screen`, and put the cursor in place if it is shown.
    std::string render(const ScreenMemory& screen, const CursorState& cursor);

    // The bytes that leave the terminal as curses expects to find it: every attribute off, the
    // normal character set, rows scrolling over the whole screen. The cursor is then not known.
    std::string release();
    // That, and the cursor in the top left corner, where curses left it.
    std::string handBack();

    ColourMode colourMode() const { return looks_.colourMode(); }
    // With bright backgrounds on, the attribute's blink bit makes the background bright instead
    // (iCE colours); a terminal of fewer than sixteen colours shows it dark.
    void setBrightBackgrounds(bool on) {
        looks_.setBrightBackgrounds(on);
        rowShown_.fill(false);
    }

    Look lookOf(Cell cell) const { return looks_.lookOf(cell); }

private:
    using Screen = std::array<Look, kScreenCells>;
    using Row = std::array<Look, kScreenCols>;
    using RowView = std::span<const Look, kScreenCols>;
    using ScreenBytes = std::array<std::uint8_t, kScreenBytes>;  // as ScreenMemory holds them
    // Characters inserted (or deleted) at a column of a row.
    struct Shift {
        int col;
        int count;
        bool insert;
    };
    // Everything the bytes so far have made of the terminal: the one copy of what it shows.
    struct State {
        std::vector<Look> shown = std::vector<Look>(kScreenCells);  // row by row
        std::optional<Pen> pen;  // empty while not known
        CursorPlace cursor;
        Margins margins;
        std::string out;
    };
    // The state but for the cells: what ways of scrolling change, tried one after the other.
    struct Wire {
        std::optional<Pen> pen;
        CursorPlace cursor;
        Margins margins;
        std::string out;
    };
    // One way of drawing a row, kept while others are tried: the row's cells, and the pen, the
    // cursor and the margins after it, and the bytes it added to those before.
    struct RowDraw {
        Row cells;
        std::optional<Pen> pen;
        CursorPlace cursor;
        Margins margins;
        std::string added;
    };

    Look& shownAt(int row, int col) { return state_.shown[(row - 1) * kScreenCols + col - 1]; }
    const Look& shownAt(int row, int col) const { return state_.shown[(row - 1) * kScreenCols + col - 1]; }
    Wire wire() const { return {state_.pen, state_.cursor, state_.margins, state_.out}; }
    void setWire(Wire wire);
    RowDraw rowDraw(int row, std::size_t from) const;  // the bytes from `from` on
    void putBack(int row, std::size_t from, const RowDraw& draw);

    // Rows `top` to `bottom` moved up (or down) by `rows`.
    struct ScrollMove {
        int top, bottom, rows;
        bool up;
    };

    bool rowShowsWant(int row) const;
    // Whether row `row` of `bytes` is what the terminal's row `shownRow` was drawn from.
    bool sameBytes(const ScreenBytes& bytes, int row, int shownRow) const;
    void paintRows(const Screen& want, int first, int last);
    std::size_t costToGoal(const State& state) const;
    // The bytes `bytes`, with the move from `cursor` to where the cursor is to be shown after them.
    std::size_t costToGoal(std::string_view bytes, const CursorPlace& cursor, const Margins& margins) const;

    // Scrolling.
    std::optional<ScrollMove> scrollWorthIt(const Screen& want, const ScreenBytes& bytes,
                                            const std::array<bool, kScreenRows + 1>& same) const;
    void scroll(const Screen& want, const ScrollMove& move);
    bool scrollInRegion(int top, int bottom, int rows, bool up);
    bool scrollByLines(int top, int bottom, int rows, bool up);
    bool rowsOperation(int row, int rows, bool insert);
    bool setMargins(const Margins& margins);
    Margins fullScreen() const { return {1, lines_}; }
    bool mayKeepMargins() const;

    // Rows and their cells.
    void renderRow(int row, RowView want);
    void paintRow(int row, RowView want);
    std::vector<std::vector<Shift>> shiftsFor(int row, RowView want, int first, int last) const;
    std::optional<int> bestMend(int row, RowView want, int first, int count, bool inserted) const;
    bool applyShifts(int row, const std::vector<Shift>& shifts);
    void paintBlankRun(int row, RowView want, int col, int lastCol);
    void paintCorner(int row, RowView want);
    void put(int row, int col, const Look& look, bool preferLineDrawing = false);
    void putRun(int row, int col, const Look& look, int count);
    void cursorAfter(int row, int col);

    // The cursor and the pen.
    void moveTo(int row, int col);
    void moveToRow(int row);
    std::optional<std::string> rewrite(int row, int from, int to) const;
    void setPen(const Look& look);
    Look eraseFill();  // the pen set for an erase; the look of the erased cells

    TerminalDescription terminal_;
    FilledCapabilities filled_;
    CellLooks looks_;
    PenChanges pens_;
    CursorMotion motion_;
    int lines_ = kScreenRows;
    int cols_ = kScreenCols;
    State state_;
    std::optional<ScreenPos> goal_;  // where the frame being drawn puts the cursor
    // The last frame: its looks, the rows the terminal showed as they are after it, and the
    // screen memory of each of those rows. A row whose bytes have not changed since is known to
    // be shown and is not read.
    Screen want_{};
    std::array<bool, kScreenRows + 1> rowShown_{};
    ScreenBytes shownBytes_{};
};

}  // namespace dezidu
