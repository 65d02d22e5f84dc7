// Cursor moves from the terminal description's strings, the shortest of the possible ones.
#include "platform/terminal/cursor_motion.hpp"

#include <algorithm>
#include <utility>

namespace dezidu {

namespace {

std::string repeated(const std::string& text, int times) {
    std::string out;
    for (int i = 0; i < times; ++i) out += text;
    return out;
}

// The shorter of two ways; an empty way is no way.
void keepShorter(std::string& best, bool& found, std::string candidate, bool possible = true) {
    if (!possible) return;
    if (!found || candidate.size() < best.size()) {
        best = std::move(candidate);
        found = true;
    }
}

// Whether a relative move between two rows stays clear of the margins: a move down stops at the
// bottom margin (and a line feed there scrolls), a move up at the top one.
bool clearOfMargins(int from, int to, const Margins& margins) {
    if (to > from) return !(from <= margins.bottom && to > margins.bottom);
    return !(from >= margins.top && to < margins.top);
}

}  // namespace

CursorMotion::CursorMotion(const TerminalDescription& terminal, FilledCapabilities& filled, bool lineFeedReturns)
    : terminal_(terminal), filled_(filled), lineFeedReturns_(lineFeedReturns) {}

std::size_t CursorMotion::wireSize(std::string_view bytes) const {
    return bytes.size() + (lineFeedReturns_ ? static_cast<std::size_t>(std::count(bytes.begin(), bytes.end(), '\n')) : 0);
}

std::string CursorMotion::to(const CursorPlace& from, int row, int col, const Margins& margins, const Rewrite& rewrite) const {
    if (from.known) return between(from.row, from.col, row, col, margins, rewrite);
    std::string best = filled_(terminal_.cursorAddress, row - 1, col - 1);
    if (!from.rowKnown) return best;
    // Where only the row is known, a carriage return makes the column known, or the column is
    // set outright.
    if (!terminal_.carriageReturn.empty()) {
        std::string fromStart = terminal_.carriageReturn + between(from.row, 1, row, col, margins, rewrite);
        if (best.empty() || wireSize(fromStart) < wireSize(best)) best = fromStart;
    }
    std::string down = vertical(from.row, row, margins);
    std::string column = filled_(terminal_.columnAddress, col - 1);
    if ((!down.empty() || from.row == row) && !column.empty() && (best.empty() || wireSize(down + column) < wireSize(best)))
        best = down + column;
    return best;
}

std::string CursorMotion::vertical(int from, int to, const Margins& margins) const {
    if (from == to) return {};
    std::string best;
    bool found = false;
    int rows = to - from;
    bool relative = clearOfMargins(from, to, margins);
    if (rows < 0) {
        if (relative && !terminal_.up1.empty() && -rows <= 4) keepShorter(best, found, repeated(terminal_.up1, -rows));
        keepShorter(best, found, filled_(terminal_.up, -rows), relative && !terminal_.up.empty());
    } else {
        // A line feed keeps the column only where the output does not make it CR LF.
        bool keeps = !(lineFeedReturns_ && terminal_.down1 == "\n");
        if (relative && keeps && !terminal_.down1.empty() && rows <= 4) keepShorter(best, found, repeated(terminal_.down1, rows));
        keepShorter(best, found, filled_(terminal_.down, rows), relative && !terminal_.down.empty());
    }
    keepShorter(best, found, filled_(terminal_.rowAddress, to - 1), !terminal_.rowAddress.empty());
    return best;
}

std::string CursorMotion::between(int fromRow, int fromCol, int row, int col, const Margins& margins,
                                  const Rewrite& rewrite) const {
    std::string best;
    bool found = false;
    keepShorter(best, found, filled_(terminal_.cursorAddress, row - 1, col - 1), !terminal_.cursorAddress.empty());
    int rows = row - fromRow;
    if (rows == 0) {
        if (fromCol == col) return {};
        std::string along = horizontal(row, fromCol, col, rewrite);
        if (!along.empty()) keepShorter(best, found, along);
        return best;
    }
    std::string down = vertical(fromRow, row, margins);
    if (!down.empty()) {
        std::string along = horizontal(row, fromCol, col, rewrite);
        if (!along.empty() || fromCol == col) keepShorter(best, found, down + along);
    }
    // A carriage return and line feeds: the start of a row below, whatever the line feed does.
    // Where the terminal's output turns each line feed into CR LF, the line feed alone does it,
    // and costs two bytes.
    bool returns = lineFeedReturns_ && terminal_.down1 == "\n";
    if (rows > 0 && rows <= 2 && (returns || !terminal_.carriageReturn.empty()) && !terminal_.down1.empty() &&
        clearOfMargins(fromRow, row, margins)) {
        std::string along = col == 1 ? std::string{} : horizontal(row, 1, col, rewrite);
        if (col == 1 || !along.empty()) {
            std::string way = (returns ? std::string{} : terminal_.carriageReturn) + repeated(terminal_.down1, rows) + along;
            if (!found || wireSize(way) < wireSize(best)) best = way;
        }
    }
    return best;
}

// The shortest way along one row from column `from` to `to` ("" when there is none, or when
// they are the same).
std::string CursorMotion::horizontal(int row, int from, int to, const Rewrite& rewrite) const {
    if (from == to) return {};
    std::string best;
    bool found = false;
    int count = to - from;
    if (count > 0) {
        if (!terminal_.right1.empty() && count <= 4) keepShorter(best, found, repeated(terminal_.right1, count));
        keepShorter(best, found, filled_(terminal_.right, count), !terminal_.right.empty());
        if (auto again = rewrite(row, from, to)) keepShorter(best, found, *again);
    } else {
        if (!terminal_.left1.empty() && -count <= 4) keepShorter(best, found, repeated(terminal_.left1, -count));
        keepShorter(best, found, filled_(terminal_.left, -count), !terminal_.left.empty());
    }
    keepShorter(best, found, filled_(terminal_.columnAddress, to - 1), !terminal_.columnAddress.empty());
    if (!terminal_.carriageReturn.empty() && count < 0) {
        if (to == 1) keepShorter(best, found, terminal_.carriageReturn);
        else if (auto again = rewrite(row, 1, to)) keepShorter(best, found, terminal_.carriageReturn + *again);
    }
    return best;
}

}  // namespace dezidu
