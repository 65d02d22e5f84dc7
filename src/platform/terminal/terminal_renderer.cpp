// Drawing the screen memory on a terminal: a diff against what the terminal shows, sent as the
// shortest sequence of the terminal's own capabilities: rows scrolled, characters shifted within
// a row, cells written or erased.
#include "platform/terminal/terminal_renderer.hpp"

#include <algorithm>
#include <utility>

namespace dezidu {

namespace {

std::string repeated(const std::string& text, int times) {
    std::string out;
    for (int i = 0; i < times; ++i) out += text;
    return out;
}

// `row` with characters inserted (or deleted) as `shift` says; the cells that come in are `fill`.
template <typename Cells>
void shiftCells(Cells& row, int col, int count, bool insert, const Look& fill) {
    if (insert) {
        for (int at = kScreenCols; at >= col; --at) row[at - 1] = at - count >= col ? row[at - 1 - count] : fill;
    } else {
        for (int at = col; at <= kScreenCols; ++at) row[at - 1] = at + count <= kScreenCols ? row[at - 1 + count] : fill;
    }
}

}  // namespace

TerminalRenderer::TerminalRenderer(TerminalDescription terminal, bool utf8, bool lineFeedReturns)
    : terminal_([&] {
          // Without a way to turn attributes off, none can be turned on.
          if (terminal.attributesOff.empty()) terminal.bold = terminal.blink = terminal.reverse = {};
          return std::move(terminal);
      }()),
      looks_(terminal_, utf8),
      pens_(terminal_, filled_),
      motion_(terminal_, filled_, lineFeedReturns) {
    screenCleared(kScreenRows, kScreenCols);
}

void TerminalRenderer::screenCleared(int lines, int cols) {
    lines_ = lines;
    cols_ = cols;
    std::fill(state_.shown.begin(), state_.shown.end(), Look{});
    rowShown_.fill(false);
    state_.pen = Pen{};
    state_.cursor = {};
    state_.margins = fullScreen();
}

std::string TerminalRenderer::release() {
    state_.out.clear();
    setMargins(fullScreen());
    if (!state_.pen || !(*state_.pen == Pen{})) {
        state_.out += pens_.reset(state_.pen);
        state_.pen = Pen{};
    }
    return std::move(state_.out);
}

std::string TerminalRenderer::handBack() {
    std::string bytes = release();
    moveTo(1, 1);
    return bytes + std::move(state_.out);
}

std::string TerminalRenderer::render(const ScreenMemory& screen, const CursorState& cursor) {
    state_.out.clear();
    goal_ = cursor.visible ? std::optional<ScreenPos>(cursor.pos) : std::nullopt;
    Screen& want = want_;
    std::array<bool, kScreenRows + 1> same{};
    int changedRows = 0;
    const auto& bytes = screen.bytes();
    for (int row = 1; row <= kScreenRows; ++row) {
        if (rowShown_[row] && sameBytes(bytes, row, row)) {
            same[row] = true;
            continue;
        }
        bool rowSame = true;
        for (std::size_t at = static_cast<std::size_t>((row - 1) * kScreenCols), end = at + kScreenCols; at < end; ++at) {
            want[at] = looks_.lookOf({bytes[2 * at], bytes[2 * at + 1]});
            rowSame = rowSame && showsSame(want[at], state_.shown[at]);
        }
        same[row] = rowSame;
        changedRows += !rowSame;
    }
    auto scroll = changedRows >= 3 ? scrollWorthIt(want, bytes, same) : std::nullopt;
    if (!scroll) {
        // A row the terminal shows as it is wanted needs nothing.
        for (int row = 1; row <= kScreenRows; ++row)
            if (!same[row]) paintRows(want, row, row);
    } else {
        // The scroll first, or the rows above it first (the cursor may be there already, as
        // where Enter splits a line). Where no row above it is to be drawn, the two are one.
        bool drawAbove = std::find(same.begin() + 1, same.begin() + scroll->top, false) != same.begin() + scroll->top;
        std::optional<State> scrollFirst;
        if (drawAbove) {
            State start = state_;
            this->scroll(want, *scroll);
            paintRows(want, 1, kScreenRows);
            scrollFirst = std::move(state_);
            state_ = std::move(start);
            paintRows(want, 1, scroll->top - 1);
        }
        this->scroll(want, *scroll);
        paintRows(want, scroll->top, scroll->bottom);
        for (int row = scroll->bottom + 1; row <= kScreenRows; ++row)
            if (!same[row]) paintRows(want, row, row);
        if (scrollFirst && costToGoal(*scrollFirst) < costToGoal(state_)) state_ = std::move(*scrollFirst);
    }
    if (cursor.visible) moveTo(cursor.pos.row, cursor.pos.col);
    // A row not drawn is shown as before; a row drawn, or moved by a scroll, as far as the
    // terminal could draw it.
    for (int row = 1; row <= kScreenRows; ++row) {
        rowShown_[row] = (same[row] && !scroll) || rowShowsWant(row);
        auto first = bytes.begin() + (row - 1) * 2 * kScreenCols;
        if (rowShown_[row]) std::copy(first, first + 2 * kScreenCols, shownBytes_.begin() + (row - 1) * 2 * kScreenCols);
    }
    return std::move(state_.out);
}

bool TerminalRenderer::sameBytes(const ScreenBytes& bytes, int row, int shownRow) const {
    auto first = bytes.begin() + (row - 1) * 2 * kScreenCols;
    return std::equal(first, first + 2 * kScreenCols, shownBytes_.begin() + (shownRow - 1) * 2 * kScreenCols);
}

bool TerminalRenderer::rowShowsWant(int row) const {
    auto first = static_cast<std::size_t>((row - 1) * kScreenCols);
    for (std::size_t at = first; at < first + kScreenCols; ++at)
        if (!showsSame(want_[at], state_.shown[at])) return false;
    return true;
}

// The bytes of a way of drawing, with the move to where the cursor is to be shown after it.
std::size_t TerminalRenderer::costToGoal(const State& state) const { return costToGoal(state.out, state.cursor, state.margins); }

std::size_t TerminalRenderer::costToGoal(std::string_view bytes, const CursorPlace& cursor, const Margins& margins) const {
    std::size_t cost = motion_.wireSize(bytes);
    if (!goal_ || (cursor.known && cursor.row == goal_->row && cursor.col == goal_->col)) return cost;
    // Cells written again as a way along the row are left out of the reckoning.
    auto noRewrite = [](int, int, int) { return std::optional<std::string>{}; };
    return cost + motion_.wireSize(motion_.to(cursor, goal_->row, goal_->col, margins, noRewrite));
}

void TerminalRenderer::setWire(Wire wire) {
    state_.pen = wire.pen;
    state_.cursor = wire.cursor;
    state_.margins = wire.margins;
    state_.out = std::move(wire.out);
}

TerminalRenderer::RowDraw TerminalRenderer::rowDraw(int row, std::size_t from) const {
    RowDraw draw{{}, state_.pen, state_.cursor, state_.margins, state_.out.substr(from)};
    std::copy_n(state_.shown.begin() + (row - 1) * kScreenCols, kScreenCols, draw.cells.begin());
    return draw;
}

void TerminalRenderer::putBack(int row, std::size_t from, const RowDraw& draw) {
    std::copy(draw.cells.begin(), draw.cells.end(), state_.shown.begin() + (row - 1) * kScreenCols);
    state_.pen = draw.pen;
    state_.cursor = draw.cursor;
    state_.margins = draw.margins;
    state_.out.resize(from);
    state_.out += draw.added;
}

// The rows from `first` to `last` that the terminal does not show as `want` has them.
void TerminalRenderer::paintRows(const Screen& want, int first, int last) {
    for (int row = first; row <= last; ++row) renderRow(row, RowView(want.data() + (row - 1) * kScreenCols, kScreenCols));
}

// --- Scrolling -----------------------------------------------------------------------------

// A window that moved by one to three rows is scrolled on the terminal, when that keeps at least
// three rows from being drawn again.
std::optional<TerminalRenderer::ScrollMove> TerminalRenderer::scrollWorthIt(const Screen& want, const ScreenBytes& bytes,
                                                                          const std::array<bool, kScreenRows + 1>& same) const {
    auto rowsMatch = [&](int wantRow, int shownRow) {
        // A row shown as the bytes it was drawn from has them again: the quick answer.
        if (rowShown_[shownRow] && sameBytes(bytes, wantRow, shownRow)) return true;
        for (int col = 1; col <= kScreenCols; ++col)
            if (!showsSame(want[(wantRow - 1) * kScreenCols + col - 1], shownAt(shownRow, col))) return false;
        return true;
    };
    int bestGain = 2;
    std::optional<ScrollMove> best;
    for (int rows = 1; rows <= 3; ++rows)
        for (bool up : {true, false}) {
            // Runs of rows that show what the terminal has `rows` rows below (up) or above.
            int first = up ? 1 : 1 + rows, last = up ? kScreenRows - rows : kScreenRows;
            int runStart = 0, gain = 0;
            for (int row = first; row <= last + 1; ++row) {
                bool matches = row <= last && rowsMatch(row, up ? row + rows : row - rows);
                if (matches) {
                    if (!runStart) runStart = row, gain = 0;
                    if (!same[row]) ++gain;
                    continue;
                }
                if (runStart && gain > bestGain) {
                    bestGain = gain;
                    best = ScrollMove{up ? runStart : runStart - rows, up ? row - 1 + rows : row - 1, rows, up};
                }
                runStart = 0;
            }
        }
    return best;
}

// Whether a scroll region may stay set between frames: not where writing the last column of its
// bottom row would wrap at once, and so scroll it.
bool TerminalRenderer::mayKeepMargins() const { return !terminal_.autoMargins || terminal_.eatsNewlineAtMargin; }

// Moves rows `top` to `bottom` up (or down) by `rows`: in a scroll region of those rows (set for
// it, and left set for the next scroll where it may stay), or by deleting and inserting rows in
// the region in force, whichever is shorter; where neither can be done, nothing is sent.
void TerminalRenderer::scroll(const Screen& want, const ScrollMove& move) {
    auto [top, bottom, rows, up] = move;
    // The rows that come in are erased: in the background most of their blanks want, where the
    // terminal erases in the current one; otherwise as eraseFill has it.
    if (cols_ == kScreenCols && terminal_.backgroundColourErase) {
        std::array<int, 256> blanks{};
        for (int row = up ? bottom - rows + 1 : top; row <= (up ? bottom : top + rows - 1); ++row)
            for (int col = 1; col <= kScreenCols; ++col) {
                const Look& look = want[(row - 1) * kScreenCols + col - 1];
                if (look.blank() && !look.reverse) ++blanks[look.bg];
            }
        auto most = std::max_element(blanks.begin(), blanks.end()) - blanks.begin();
        Look blank;
        blank.bg = static_cast<std::uint8_t>(most);
        if (blanks[most] > 0) setPen(blank);
    }
    Look fill = eraseFill();
    Wire start = wire();
    bool inRegion = scrollInRegion(top, bottom, rows, up);
    Wire region = wire();
    setWire(start);
    bool byLines = scrollByLines(top, bottom, rows, up);
    // A region set now serves the scrolls after it too: its own bytes are not counted against it.
    std::size_t regionCost = motion_.wireSize(region.out);
    if (mayKeepMargins() && !(start.margins == region.margins)) {
        regionCost -= std::min(regionCost, filled_(terminal_.scrollRegion, top - 1, bottom - 1).size());
    }
    if (!byLines || (inRegion && regionCost <= motion_.wireSize(state_.out))) setWire(std::move(region));
    if (!inRegion && !byLines) {
        setWire(std::move(start));
        return;
    }
    for (int col = 1; col <= kScreenCols; ++col) {
        if (up) {
            for (int row = top; row <= bottom; ++row) shownAt(row, col) = row + rows <= bottom ? shownAt(row + rows, col) : fill;
        } else {
            for (int row = bottom; row >= top; --row) shownAt(row, col) = row - rows >= top ? shownAt(row - rows, col) : fill;
        }
    }
}

// Sets the scroll region; false where the terminal has none to set. The cursor is then not known.
bool TerminalRenderer::setMargins(const Margins& margins) {
    if (state_.margins == margins) return true;
    if (terminal_.scrollRegion.empty()) return false;
    state_.out += filled_(terminal_.scrollRegion, margins.top - 1, margins.bottom - 1);
    state_.margins = margins;
    state_.cursor.known = state_.cursor.rowKnown = false;
    return true;
}

// The rows scrolled in a region of exactly them: a line feed (or reverse) at its edge, the
// terminal's scroll by N, or rows deleted (inserted) at its top. Where the region may not stay,
// the whole screen is set again after.
bool TerminalRenderer::scrollInRegion(int top, int bottom, int rows, bool up) {
    if (terminal_.cursorAddress.empty() || !setMargins({top, bottom})) return false;
    const std::string& one = up ? terminal_.scrollForward : terminal_.scrollReverse;
    std::string many = filled_(up ? terminal_.scrollForwardN : terminal_.scrollReverseN, rows);
    std::string ones = one.empty() ? std::string{} : repeated(one, rows);
    std::string lines = filled_(up ? terminal_.deleteLines : terminal_.insertLines, rows);
    const std::string& line1 = up ? terminal_.deleteLine1 : terminal_.insertLine1;
    if (!line1.empty() && (lines.empty() || repeated(line1, rows).size() < lines.size())) lines = repeated(line1, rows);
    // From the edge the rows leave by: a line feed scrolls at the bottom, a reverse at the top.
    Wire atEdge = wire();
    bool byEdge = !ones.empty() || !many.empty();
    if (byEdge) {
        moveToRow(up ? bottom : top);
        bool useOnes = many.empty() || (!ones.empty() && motion_.wireSize(ones) <= motion_.wireSize(many));
        state_.out += useOnes ? ones : many;
        // A line feed made CR LF by the output ends in the first column; the other scrolls keep
        // the cursor's column, or leave it not known.
        if (useOnes && one == "\n" && motion_.lineFeedReturns()) state_.cursor.col = 1;
        else if (!useOnes) state_.cursor.known = false;
    }
    Wire edge = wire();
    setWire(std::move(atEdge));
    bool byLines = !lines.empty();
    if (byLines) {
        moveToRow(top);
        state_.out += lines;
        state_.cursor.known = false;
    }
    if (!byLines || (byEdge && motion_.wireSize(edge.out) <= motion_.wireSize(state_.out))) setWire(std::move(edge));
    if (!byEdge && !byLines) return false;
    if (!mayKeepMargins()) setMargins(fullScreen());
    return true;
}

// Rows deleted at the top and inserted below the bottom (up), or the other way round (down), in
// the region in force: the rows below the moved ones stay where they are.
bool TerminalRenderer::scrollByLines(int top, int bottom, int rows, bool up) {
    const Margins& in = state_.margins;
    if (top < in.top || bottom > in.bottom) return false;
    bool below = bottom < in.bottom;
    if (up) return rowsOperation(top, rows, false) && (!below || rowsOperation(bottom - rows + 1, rows, true));
    return (!below || rowsOperation(bottom - rows + 1, rows, false)) && rowsOperation(top, rows, true);
}

bool TerminalRenderer::rowsOperation(int row, int rows, bool insert) {
    const std::string& one = insert ? terminal_.insertLine1 : terminal_.deleteLine1;
    std::string bytes = filled_(insert ? terminal_.insertLines : terminal_.deleteLines, rows);
    std::string ones = one.empty() ? std::string{} : repeated(one, rows);
    if (bytes.empty() || (!ones.empty() && ones.size() < bytes.size())) bytes = ones;
    if (bytes.empty()) return false;
    moveToRow(row);
    state_.out += bytes;
    // The cursor keeps its row; some terminals put it in the first column.
    state_.cursor.known = false;
    return true;
}

// --- Rows and their cells ------------------------------------------------------------------

// A row drawn cell by cell, or after inserting or deleting characters where that is shorter.
void TerminalRenderer::renderRow(int row, RowView want) {
    int first = 0, last = 0;
    for (int col = 1; col <= kScreenCols; ++col)
        if (!showsSame(shownAt(row, col), want[col - 1])) {
            if (!first) first = col;
            last = col;
        }
    if (!first) return;
    auto shifts = shiftsFor(row, want, first, last);
    if (shifts.empty()) {
        paintRow(row, want);
        return;
    }
    // Each way is drawn from the same start; only this row, the pen, the cursor and the bytes
    // added from `from` on differ between them.
    const std::size_t from = state_.out.size();
    const RowDraw before = rowDraw(row, from);
    auto cost = [&] { return costToGoal(std::string_view(state_.out).substr(from), state_.cursor, state_.margins); };
    paintRow(row, want);
    RowDraw best = rowDraw(row, from);
    std::size_t bestCost = cost();
    // Where erasing may not fill in the current background, the pen may be made plain first, so
    // that the cells shifted in are known blanks.
    for (bool plainFirst : {false, true}) {
        if (plainFirst && terminal_.backgroundColourErase) break;
        for (const auto& shift : shifts) {
            putBack(row, from, before);
            if (plainFirst && (!state_.pen || !(*state_.pen == Pen{}))) {
                state_.out += pens_.reset(state_.pen);
                state_.pen = Pen{};
            }
            if (!applyShifts(row, shift)) continue;
            paintRow(row, want);
            if (std::size_t now = cost(); now < bestCost) {
                best = rowDraw(row, from);
                bestCost = now;
            }
        }
    }
    putBack(row, from, best);
}

// The ways of moving part of the row with inserts and deletes that leave less to draw, where the
// difference from `first` to `last` is the old row moved right (characters typed) or left
// (deleted) by one to four cells. Moving the rest of the row would move what stands after the
// text too (a frame): a delete further on (or an insert, after a delete) takes it back, at the
// column after the moved text that leaves the fewest cells to draw.
std::vector<std::vector<TerminalRenderer::Shift>> TerminalRenderer::shiftsFor(int row, RowView want, int first,
                                                                              int last) const {
    std::vector<std::vector<Shift>> ways;
    // The rows beyond the screen's 80 columns would move as well.
    if (cols_ != kScreenCols) return ways;
    bool canInsert = !terminal_.insertChars.empty() || !terminal_.insertChar1.empty();
    bool canDelete = !terminal_.deleteChars.empty() || !terminal_.deleteChar1.empty();
    if (!canInsert && !canDelete) return ways;
    for (int count = 1; count <= 4 && count < last - first; ++count) {
        bool inserted = canInsert, deleted = canDelete;
        for (int col = first + count; col <= last && inserted; ++col)
            inserted = showsSame(want[col - 1], shownAt(row, col - count));
        for (int col = first; col <= last - count && deleted; ++col)
            deleted = showsSame(want[col - 1], shownAt(row, col + count));
        if (inserted) {
            ways.push_back({{first, count, true}});
            if (canDelete)
                if (auto mend = bestMend(row, want, first, count, true)) ways.push_back({{*mend, count, false}, {first, count, true}});
        }
        if (deleted) {
            ways.push_back({{first, count, false}});
            if (canInsert)
                if (auto mend = bestMend(row, want, first, count, false)) ways.push_back({{first, count, false}, {*mend, count, true}});
        }
    }
    return ways;
}

// The column of the shift that takes back what `count` cells inserted (or deleted) at `first`
// moved beyond the text: a delete before the insert (an insert after the delete) at the column
// after `first` that leaves the fewest cells unlike `want`, where some leave fewer than the
// first shift alone. The cells shifted in are counted as plain blanks.
//
// Each way is one of a few runs of the old row: unmoved, moved by `count`, or blanks. The cells
// of each run that differ from `want` are counted once, as running sums, so that every column is
// weighed at once.
std::optional<int> TerminalRenderer::bestMend(int row, RowView want, int first, int count, bool inserted) const {
    const Look blankLook{};
    // Running sums over columns 1..80 of the cells unlike `want`: the old row unmoved, the old
    // row as the first shift moves it, and blanks.
    std::array<int, kScreenCols + 1> kept{}, moved{}, blank{};
    for (int col = 1; col <= kScreenCols; ++col) {
        const Look& wanted = want[col - 1];
        kept[col] = kept[col - 1] + !showsSame(shownAt(row, col), wanted);
        blank[col] = blank[col - 1] + !showsSame(blankLook, wanted);
        bool differs = false;
        if (inserted) differs = col - count >= first && !showsSame(shownAt(row, col - count), wanted);
        else differs = !showsSame(col + count <= kScreenCols ? shownAt(row, col + count) : blankLook, wanted);
        moved[col] = moved[col - 1] + differs;
    }
    auto sum = [](const std::array<int, kScreenCols + 1>& sums, int from, int to) {
        to = std::min(to, kScreenCols);
        return from > to ? 0 : sums[to] - sums[from - 1];
    };
    int before = sum(kept, 1, first - 1);
    // An insert: blanks at `first`, then the old row moved right; after a delete at `mend`, the
    // old row from `mend + count` on is where it was. A delete: the old row moved left from
    // `first`; after an insert at `mend`, blanks there and the old row where it was.
    int shiftIn = inserted ? sum(blank, first, first + count - 1) : 0;
    int alone = before + shiftIn + sum(moved, inserted ? first + count : first, kScreenCols);
    auto withMend = [&](int mend) {
        if (inserted) return before + shiftIn + sum(moved, first + count, mend + count - 1) + sum(kept, mend + count, kScreenCols);
        return before + sum(moved, first, mend - 1) + sum(blank, mend, mend + count - 1) + sum(kept, mend + count, kScreenCols);
    };
    std::optional<int> best;
    int fewest = alone;
    for (int mend = first + 1; mend <= kScreenCols; ++mend)
        if (int differing = withMend(mend); differing < fewest) {
            fewest = differing;
            best = mend;
        }
    return best;
}

// Inserts and deletes characters as `shifts` say, one after the other.
bool TerminalRenderer::applyShifts(int row, const std::vector<Shift>& shifts) {
    for (const auto& shift : shifts) {
        const std::string& many = shift.insert ? terminal_.insertChars : terminal_.deleteChars;
        const std::string& one = shift.insert ? terminal_.insertChar1 : terminal_.deleteChar1;
        std::string bytes = filled_(many, shift.count);
        if (shift.count == 1 && !one.empty() && (bytes.empty() || one.size() < bytes.size())) bytes = one;
        if (bytes.empty()) return false;
        moveTo(row, shift.col);
        Look fill = eraseFill();
        state_.out += bytes;
        Row cells;
        for (int col = 1; col <= kScreenCols; ++col) cells[col - 1] = shownAt(row, col);
        shiftCells(cells, shift.col, shift.count, shift.insert, fill);
        for (int col = 1; col <= kScreenCols; ++col) shownAt(row, col) = cells[col - 1];
    }
    return true;
}

void TerminalRenderer::paintRow(int row, RowView want) {
    bool corner = row == lines_ && cols_ == kScreenCols && terminal_.autoMargins && !terminal_.eatsNewlineAtMargin;
    int lastCol = corner ? kScreenCols - 1 : kScreenCols;
    for (int col = 1; col <= lastCol; ++col) {
        if (showsSame(shownAt(row, col), want[col - 1])) continue;
        if (want[col - 1].blank()) {
            paintBlankRun(row, want, col, lastCol);
            continue;
        }
        // A run of one look among the cells that differ.
        int count = 1;
        while (col + count <= lastCol && want[col + count - 1] == want[col - 1] &&
               !showsSame(shownAt(row, col + count), want[col - 1]))
            ++count;
        moveTo(row, col);
        putRun(row, col, want[col - 1], count);
        col += count - 1;
    }
    if (corner && !showsSame(shownAt(row, kScreenCols), want[kScreenCols - 1])) paintCorner(row, want);
}

// From `col`, blanks of one background: written as blanks, or erased where that is shorter.
void TerminalRenderer::paintBlankRun(int row, RowView want, int col, int lastCol) {
    const Look& blank = want[col - 1];
    int runEnd = col, lastDiffering = col;
    while (runEnd < kScreenCols && showsSame(want[runEnd], blank)) {
        ++runEnd;
        if (!showsSame(shownAt(row, runEnd), blank)) lastDiffering = runEnd;
    }
    moveTo(row, col);
    // Where the terminal erases in the current background, or the blanks are in its defaults.
    bool erasable = !blank.reverse && (terminal_.backgroundColourErase || blank.bg == Look::kDefault);
    int count = lastDiffering - col + 1;
    if (erasable && count > 3) {
        Pen pen;
        std::string penChange;
        if (terminal_.backgroundColourErase) penChange = pens_.to(state_.pen, blank, pen);
        else if (!state_.pen || !(*state_.pen == Pen{})) penChange = pens_.reset(state_.pen);
        std::string erase;
        int erasedTo = 0;
        bool toEnd = runEnd == kScreenCols && (cols_ == kScreenCols || blank.bg == Look::kDefault);
        if (toEnd && !terminal_.clearToEndOfLine.empty()) erase = terminal_.clearToEndOfLine, erasedTo = kScreenCols;
        std::string chars = filled_(terminal_.eraseChars, count);
        if (!chars.empty() && (erase.empty() || chars.size() < erase.size())) erase = chars, erasedTo = lastDiffering;
        // An erase leaves the cursor where it is; blanks written take it past them, which the
        // cells still to draw on the row may want.
        bool restShown = true;
        for (int at = lastDiffering + 1; at <= kScreenCols && restShown; ++at) restShown = showsSame(shownAt(row, at), want[at - 1]);
        std::size_t slack = restShown ? 0 : 4;
        if (!erase.empty() && erase.size() + slack < static_cast<std::size_t>(count)) {
            state_.out += penChange;
            state_.pen = pen;
            state_.out += erase;
            Look erased = blank;
            erased.fg = Look::kDefault;
            for (int at = col; at <= erasedTo; ++at) shownAt(row, at) = erased;
            return;
        }
    }
    if (lastDiffering >= col) putRun(row, col, blank, std::min(lastDiffering, lastCol) - col + 1);
}

// The last cell of the last row, on a terminal that would scroll after it: drawn one column to
// the left and pushed into place by inserting the cell before it.
void TerminalRenderer::paintCorner(int row, RowView want) {
    std::string insert = terminal_.insertChar1.empty() ? filled_(terminal_.insertChars, 1) : terminal_.insertChar1;
    if (insert.empty()) return;  // left as it is: drawing it would scroll the screen
    moveTo(row, kScreenCols - 1);
    put(row, kScreenCols - 1, want[kScreenCols - 1]);
    moveTo(row, kScreenCols - 1);
    state_.out += insert;
    shownAt(row, kScreenCols) = want[kScreenCols - 1];
    put(row, kScreenCols - 1, want[kScreenCols - 2]);
    state_.cursor.known = state_.cursor.rowKnown = false;
}

// Writes `count` cells of one look from (row, col), where the cursor stands: the character
// repeated by the terminal where that is shorter. The description's repeat takes a character of
// one byte, so only those are repeated (tmux, for one, repeats no other). A box character that
// the line-drawing set also has comes from it where that is shorter over the run.
void TerminalRenderer::putRun(int row, int col, const Look& look, int count) {
    bool lines = false;
    std::size_t glyphSize = looks_.glyphBytes(look.glyph).size();
    if (!look.blank() && looks_.lineDrawing(look.glyph)) {
        bool shiftedIn = state_.pen && state_.pen->alternate;
        std::size_t shifts = shiftedIn ? 0 : pens_.shift(true).size() + pens_.shift(false).size();
        lines = shifts + static_cast<std::size_t>(count) < glyphSize * static_cast<std::size_t>(count);
        if (lines) glyphSize = 1;
    }
    std::string tail;
    if (count >= 2 && !terminal_.repeatChar.empty() && glyphSize == 1) {
        std::string repeat = filled_(terminal_.repeatChar, 'x', count);
        if (repeat.size() > 1 && repeat[0] == 'x') tail = repeat.substr(1);
        if (tail.size() >= static_cast<std::size_t>(count - 1)) tail.clear();
    }
    if (tail.empty()) {
        for (int at = col; at < col + count; ++at) put(row, at, look, lines);
        return;
    }
    put(row, col, look, lines);
    state_.out += tail;
    for (int at = col + 1; at < col + count; ++at) shownAt(row, at) = shownAt(row, col);
    if (col < cols_) cursorAfter(row, col + count - 1);
}

// Writes one cell where the cursor stands (row, col).
void TerminalRenderer::put(int row, int col, const Look& look, bool preferLineDrawing) {
    setPen(look);
    char32_t glyph = look.glyph;
    if (!look.blank()) {
        bool alternate = look.alternate();
        if (char32_t lines = alternate ? 0 : looks_.lineDrawing(glyph); lines && (preferLineDrawing || state_.pen->alternate)) {
            glyph = lines;
            alternate = true;
        }
        if (alternate != state_.pen->alternate) {
            state_.out += pens_.shift(alternate);
            state_.pen->alternate = alternate;
        }
    }
    state_.out += looks_.glyphBytes(glyph);
    Look& shown = shownAt(row, col);
    shown = look;
    if (look.blank()) shown.fg = Look::kDefault, shown.bold = shown.blink = false;
    cursorAfter(row, col);
}

// Where the cursor is after a cell was written at (row, col).
void TerminalRenderer::cursorAfter(int row, int col) {
    state_.cursor.col = col + 1;
    // At the last column the cursor waits there (its column is then taken as not known), wraps
    // to the next row, or stays, as the terminal has it.
    if (col >= cols_) {
        if (terminal_.eatsNewlineAtMargin) {
            state_.cursor.known = false;
        } else if (terminal_.autoMargins) {
            state_.cursor.row = row + 1;
            state_.cursor.col = 1;
            state_.cursor.known = row < lines_;
        } else {
            state_.cursor.col = cols_;
        }
    }
}

// --- The cursor and the pen ----------------------------------------------------------------

void TerminalRenderer::moveTo(int row, int col) {
    const CursorPlace& now = state_.cursor;
    if (now.known && now.row == row && now.col == col) return;
    state_.out += motion_.to(now, row, col, state_.margins, [this](int r, int from, int to) { return rewrite(r, from, to); });
    state_.cursor = {row, col, true, true};
}

// To a row, whatever the column (for scrolling, and inserting and deleting rows).
void TerminalRenderer::moveToRow(int row) {
    CursorPlace& now = state_.cursor;
    if (!now.rowKnown && !now.known) {
        moveTo(row, 1);
        return;
    }
    if (now.row == row) return;
    std::string vertical = motion_.vertical(now.row, row, state_.margins);
    if (vertical.empty()) {
        moveTo(row, 1);
        return;
    }
    if (now.known) {
        std::string along = motion_.to(now, row, now.col, state_.margins, [this](int r, int from, int to) { return rewrite(r, from, to); });
        if (!along.empty() && motion_.wireSize(along) < motion_.wireSize(vertical)) vertical = along;
    }
    state_.out += vertical;
    now.row = row;
}

// The cells from `from` up to `to` written again as the terminal shows them, with the pen as it
// is: a way along the row when they are few and short.
std::optional<std::string> TerminalRenderer::rewrite(int row, int from, int to) const {
    if (to - from > 6 || !state_.pen) return std::nullopt;
    const Pen& pen = *state_.pen;
    std::string bytes;
    for (int col = from; col < to; ++col) {
        const Look& look = shownAt(row, col);
        if (look.glyph == Look::kUnknown) return std::nullopt;
        if (look.bg != pen.bg || look.reverse != pen.reverse) return std::nullopt;
        if (look.blank()) {
            bytes += ' ';
            continue;
        }
        if (look.fg != pen.fg || look.bold != pen.bold || look.blink != pen.blink) return std::nullopt;
        char32_t glyph = look.glyph;
        if (look.alternate()) {
            if (!pen.alternate) return std::nullopt;
        } else if (pen.alternate) {
            glyph = looks_.lineDrawing(glyph);
            if (!glyph) return std::nullopt;
        }
        bytes += looks_.glyphBytes(glyph);
    }
    return bytes;
}

void TerminalRenderer::setPen(const Look& look) {
    Pen pen;
    state_.out += pens_.to(state_.pen, look, pen);
    state_.pen = pen;
}

// Sets the pen for erasing: on a terminal that erases in the current background any pen without
// reverse will do, elsewhere only the plain one. The erased cells look as returned.
Look TerminalRenderer::eraseFill() {
    if (!terminal_.backgroundColourErase) {
        // Where the description does not say how the terminal erases, the cells come in the
        // defaults or in the current background: the same where that is the default one.
        // Otherwise they are not known and drawn again; beyond the screen's 80 columns they must
        // be in the defaults, so the pen is made plain for them.
        if (state_.pen && state_.pen->bg == Look::kDefault && !state_.pen->reverse) return Look{};
        if (cols_ == kScreenCols) {
            Look unknown;
            unknown.glyph = Look::kUnknown;
            return unknown;
        }
    }
    if (!terminal_.backgroundColourErase || !state_.pen || cols_ != kScreenCols) {
        if (!state_.pen || !(*state_.pen == Pen{})) {
            state_.out += pens_.reset(state_.pen);
            state_.pen = Pen{};
        }
        return Look{};
    }
    if (state_.pen->reverse) {
        Look plain;
        plain.bg = state_.pen->bg;
        setPen(plain);
    }
    Look fill;
    fill.bg = state_.pen->bg;
    return fill;
}

}  // namespace dezidu
