// Drawing the screen memory on a terminal: a diff against what the terminal shows, sent as the
// shortest sequence of the terminal's own capabilities.
#include "platform/terminal/terminal_renderer.hpp"

#include <algorithm>
#include <cctype>
#include <utility>
#include <vector>

#include "platform/machine/cp437.hpp"
#include "platform/machine/pc_colours.hpp"

namespace dezidu {

namespace {

// PC colour numbers 0-7 as ANSI colour numbers.

// The VT100 line-drawing character that stands for a CP437 byte where UTF-8 is not available;
// 0 for a byte that has none.
char vt100Character(std::uint8_t byte) {
    switch (byte) {
    case 179: case 186: return 'x';
    case 196: case 205: return 'q';
    case 218: case 201: case 213: case 214: return 'l';
    case 191: case 187: case 184: case 183: return 'k';
    case 192: case 200: case 212: case 211: return 'm';
    case 217: case 188: case 190: case 189: return 'j';
    case 195: case 204: case 198: case 199: return 't';
    case 180: case 185: case 181: case 182: return 'u';
    case 194: case 203: case 209: case 210: return 'w';
    case 193: case 202: case 207: case 208: return 'v';
    case 197: case 206: case 215: case 216: return 'n';
    case 176: case 177: case 178: return 'a';
    case 219: case 220: case 221: case 222: case 223: return '0';
    case 248: return 'f';
    case 241: return 'g';
    case 249: case 250: case 7: return '~';
    case 243: return 'y';
    case 242: return 'z';
    case 227: return '{';
    case 156: return '}';
    case 24: return '-';
    case 25: return '.';
    case 26: case 16: return '+';
    case 27: case 17: return ',';
    case 4: return '`';
    default: return 0;
    }
}

// Whether two looks show the same to the eye: blanks by their background alone.
bool showsSame(const TerminalRenderer::Look& a, const TerminalRenderer::Look& b) {
    if (a.blank() && b.blank()) return a.bg == b.bg && a.reverse == b.reverse;
    return a == b;
}

// Select-graphic-rendition sequences side by side ("\e[0m\e[34m\e[46m") as one ("\e[0;34;46m").
std::string joinedRenditions(const std::string& bytes) {
    std::string out, params, single;
    int pending = 0;
    auto flush = [&] {
        if (pending == 1) out += single;
        else if (pending > 1) out += "\x1b[" + params + "m";
        pending = 0;
    };
    std::size_t i = 0;
    while (i < bytes.size()) {
        if (bytes[i] == '\x1b' && i + 1 < bytes.size() && bytes[i + 1] == '[') {
            std::size_t end = i + 2;
            while (end < bytes.size() && (std::isdigit(static_cast<unsigned char>(bytes[end])) || bytes[end] == ';')) ++end;
            if (end < bytes.size() && bytes[end] == 'm') {
                std::string these = bytes.substr(i + 2, end - i - 2);
                if (these.empty()) these = "0";
                params = pending ? params + ";" + these : these;
                if (!pending) single = bytes.substr(i, end + 1 - i);
                ++pending;
                i = end + 1;
                continue;
            }
        }
        flush();
        out += bytes[i++];
    }
    flush();
    return out;
}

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

}  // namespace

ColourMode colourModeOf(const TerminalDescription& terminal) {
    if (terminal.foreground.empty() || terminal.background.empty() || terminal.attributesOff.empty())
        return ColourMode::none;
    if (terminal.colours >= 16) return ColourMode::sixteen;
    if (terminal.colours >= 8) return ColourMode::eight;
    return ColourMode::none;
}

TerminalRenderer::TerminalRenderer(TerminalDescription terminal, bool utf8, bool lineFeedReturns)
    : terminal_(std::move(terminal)), utf8_(utf8), lineFeedReturns_(lineFeedReturns), colourMode_(colourModeOf(terminal_)) {
    // Without a way to turn attributes off, none can be turned on.
    if (terminal_.attributesOff.empty()) terminal_.bold = terminal_.blink = terminal_.reverse = {};
    for (int byte = 0; byte < 256; ++byte) {
        glyphs_[byte] = computedLook({static_cast<std::uint8_t>(byte), 7}).glyph;
        colours_[byte] = computedLook({'#', static_cast<std::uint8_t>(byte)});
    }
    screenCleared(kScreenRows, kScreenCols);
}

void TerminalRenderer::setBrightBackgrounds(bool on) {
    if (on == brightBackgrounds_) return;
    brightBackgrounds_ = on;
    for (int byte = 0; byte < 256; ++byte) colours_[byte] = computedLook({'#', static_cast<std::uint8_t>(byte)});
    // Every row is looked at again: the same bytes may look different now.
    rowShown_.fill(false);
}

void TerminalRenderer::screenCleared(int lines, int cols) {
    lines_ = lines;
    cols_ = cols;
    state_.shown.fill(Look{});
    state_.pen = Pen{};
    state_.penKnown = true;
    state_.row = state_.col = 1;
    state_.cursorKnown = state_.rowKnown = true;
    rowShown_.fill(false);
}

std::size_t TerminalRenderer::wireSize(const std::string& bytes) const {
    return bytes.size() + (lineFeedReturns_ ? static_cast<std::size_t>(std::count(bytes.begin(), bytes.end(), '\n')) : 0);
}

std::string TerminalRenderer::plainAttributes() {
    if (state_.penKnown && state_.pen == Pen{}) return {};
    state_.pen = Pen{};
    state_.penKnown = true;
    return terminal_.attributesOff;
}

std::string TerminalRenderer::handBack() {
    state_.out = plainAttributes();
    moveTo(1, 1);
    return std::move(state_.out);
}

TerminalRenderer::Look TerminalRenderer::lookOf(Cell cell) const {
    Look look = colours_[cell.attr];
    look.glyph = glyphs_[cell.ch];
    if (look.blank()) look.fg = kDefault, look.bold = look.blink = false;
    return look;
}

TerminalRenderer::Look TerminalRenderer::computedLook(Cell cell) const {
    Look look;
    if (utf8_) {
        look.glyph = cp437ToUnicode(cell.ch);
        if (look.glyph == 0xA0) look.glyph = ' ';  // the PC's other blank
    } else {
        char vt100 = vt100Character(cell.ch);
        char shown = vt100 ? terminal_.alternate[static_cast<unsigned char>(vt100)] : 0;
        if (shown && !terminal_.alternateOn.empty())
            look.glyph = kAlternate | static_cast<unsigned char>(shown);
        else
            look.glyph = static_cast<unsigned char>(cp437ToAscii(cell.ch));
    }
    int fg = cell.attr & 15, bg = (cell.attr >> 4) & 7;
    bool highBit = cell.attr & 0x80;
    look.blink = highBit && !brightBackgrounds_ && !terminal_.blink.empty();
    switch (colourMode_) {
    case ColourMode::sixteen:
        look.fg = static_cast<std::uint8_t>(kAnsiOrder[fg & 7] + (fg & 8));
        look.bg = static_cast<std::uint8_t>(kAnsiOrder[bg] + (highBit && brightBackgrounds_ ? 8 : 0));
        break;
    case ColourMode::eight:
        look.fg = kAnsiOrder[fg & 7];
        look.bg = kAnsiOrder[bg];
        look.bold = (fg & 8) && !terminal_.bold.empty();
        break;
    case ColourMode::none:
        // The dark backgrounds (black, blue) stay normal and the light ones are reversed: the
        // menu's selection (red) then stands out from its items (blue).
        look.bold = (fg & 8) && !terminal_.bold.empty();
        look.reverse = bg > 1 && !terminal_.reverse.empty();
        break;
    }
    if (look.blank()) look.fg = kDefault, look.bold = look.blink = false;
    return look;
}

std::string TerminalRenderer::render(const ScreenMemory& screen, const CursorState& cursor) {
    state_.out.clear();
    constexpr std::size_t kRowBytes = kScreenCols * 2;
    std::array<bool, kScreenRows + 1> changed{};
    int changedRows = 0;
    for (int row = 1; row <= kScreenRows; ++row) {
        auto at = static_cast<std::size_t>(row - 1) * kRowBytes;
        changed[row] = !rowShown_[row] ||
                       !std::equal(screen.bytes().begin() + at, screen.bytes().begin() + at + kRowBytes, lastScreen_.begin() + at);
        changedRows += changed[row];
    }
    // The looks of the rows that changed; of every row where the window may have scrolled.
    std::array<Look, kScreenCells> want;
    for (int row = 1; row <= kScreenRows; ++row)
        if (changed[row] || changedRows >= 3)
            for (int col = 1; col <= kScreenCols; ++col) {
                auto at = static_cast<std::size_t>((row - 1) * kScreenCols + col - 1);
                want[at] = lookOf({screen.bytes()[at * 2], screen.bytes()[at * 2 + 1]});
            }
    if (changedRows >= 3) scrollIfWorthIt(want);
    for (int row = 1; row <= kScreenRows; ++row) {
        if (!changed[row] && rowShown_[row]) continue;
        Row wanted;
        std::copy_n(want.begin() + (row - 1) * kScreenCols, kScreenCols, wanted.begin());
        renderRow(row, wanted);
        bool shown = true;
        for (int col = 1; col <= kScreenCols && shown; ++col) shown = showsSame(shownAt(row, col), wanted[col - 1]);
        rowShown_[row] = shown;
    }
    lastScreen_ = screen.bytes();
    if (cursor.visible) moveTo(cursor.pos.row, cursor.pos.col);
    return std::move(state_.out);
}

// A window that moved by one to three rows is scrolled on the terminal, when that keeps at least
// three rows from being drawn again.
void TerminalRenderer::scrollIfWorthIt(const std::array<Look, kScreenCells>& want) {
    auto rowsMatch = [&](int wantRow, int shownRow) {
        for (int col = 1; col <= kScreenCols; ++col)
            if (!showsSame(want[(wantRow - 1) * kScreenCols + col - 1], shownAt(shownRow, col))) return false;
        return true;
    };
    std::array<bool, kScreenRows + 1> same{};
    int differing = 0;
    for (int row = 1; row <= kScreenRows; ++row) differing += !(same[row] = rowsMatch(row, row));
    if (differing < 3) return;
    int bestGain = 2, bestTop = 0, bestBottom = 0, bestRows = 0;
    bool bestUp = true;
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
                    bestTop = up ? runStart : runStart - rows;
                    bestBottom = up ? row - 1 + rows : row - 1;
                    bestRows = rows;
                    bestUp = up;
                }
                runStart = 0;
            }
        }
    if (bestRows) scroll(want, bestTop, bestBottom, bestRows, bestUp);
}

// Moves rows `top` to `bottom` up (or down) by `rows`, through a scroll region or by deleting and
// inserting rows, whichever is shorter; where neither can be done, nothing is sent.
void TerminalRenderer::scroll(const std::array<Look, kScreenCells>& want, int top, int bottom, int rows, bool up) {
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
    State start = state_;
    bool byRegion = scrollByRegion(top, bottom, rows, up);
    State region = std::move(state_);
    state_ = start;
    bool byLines = scrollByLines(top, bottom, rows, up);
    if (!byLines || (byRegion && wireSize(region.out) <= wireSize(state_.out))) state_ = std::move(region);
    if (!byRegion && !byLines) {
        state_ = std::move(start);
        return;
    }
    for (int row = top; row <= bottom; ++row) rowShown_[row] = false;
    if (up) {
        for (int row = top; row <= bottom; ++row)
            for (int col = 1; col <= kScreenCols; ++col)
                shownAt(row, col) = row + rows <= bottom ? shownAt(row + rows, col) : fill;
    } else {
        for (int row = bottom; row >= top; --row)
            for (int col = 1; col <= kScreenCols; ++col)
                shownAt(row, col) = row - rows >= top ? shownAt(row - rows, col) : fill;
    }
}

bool TerminalRenderer::scrollByRegion(int top, int bottom, int rows, bool up) {
    const std::string& one = up ? terminal_.scrollForward : terminal_.scrollReverse;
    std::string many = withParameters(up ? terminal_.scrollForwardN : terminal_.scrollReverseN, rows);
    std::string ones = one.empty() ? std::string{} : repeated(one, rows);
    if (terminal_.scrollRegion.empty() || terminal_.cursorAddress.empty() || (ones.empty() && many.empty())) return false;
    auto& out = state_.out;
    out += withParameters(terminal_.scrollRegion, top - 1, bottom - 1);
    out += withParameters(terminal_.cursorAddress, (up ? bottom : top) - 1, 0);
    out += (many.empty() || (!ones.empty() && ones.size() <= many.size())) ? ones : many;
    out += withParameters(terminal_.scrollRegion, 0, lines_ - 1);
    state_.cursorKnown = state_.rowKnown = false;
    return true;
}

// Rows deleted at the top and inserted below the bottom (up), or the other way round (down): the
// rows below the window stay where they are.
bool TerminalRenderer::scrollByLines(int top, int bottom, int rows, bool up) {
    bool below = bottom < lines_;
    if (up) return rowsOperation(top, rows, false) && (!below || rowsOperation(bottom - rows + 1, rows, true));
    return (!below || rowsOperation(bottom - rows + 1, rows, false)) && rowsOperation(top, rows, true);
}

bool TerminalRenderer::rowsOperation(int row, int rows, bool insert) {
    const std::string& one = insert ? terminal_.insertLine1 : terminal_.deleteLine1;
    std::string bytes = withParameters(insert ? terminal_.insertLines : terminal_.deleteLines, rows);
    std::string ones = one.empty() ? std::string{} : repeated(one, rows);
    if (bytes.empty() || (!ones.empty() && ones.size() < bytes.size())) bytes = ones;
    if (bytes.empty()) return false;
    moveToRow(row);
    state_.out += bytes;
    // The cursor keeps its row; some terminals put it in the first column.
    state_.cursorKnown = false;
    state_.rowKnown = true;
    return true;
}

// A row drawn cell by cell, or after inserting or deleting characters where that is shorter.
void TerminalRenderer::renderRow(int row, const Row& want) {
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
    State before = state_;
    paintRow(row, want);
    State best = std::move(state_);
    for (const auto& shift : shifts) {
        state_ = before;
        if (applyShifts(row, shift) && (paintRow(row, want), wireSize(state_.out) < wireSize(best.out))) best = std::move(state_);
    }
    state_ = std::move(best);
}

// The ways of moving part of the row with inserts and deletes that leave less to draw, where the
// difference from `first` to `last` is the old row moved right (characters typed) or left
// (deleted) by one to four cells. Moving the rest of the row would move what stands after the
// text too (a frame): a delete further on (or an insert, after a delete) takes it back.
std::vector<std::vector<TerminalRenderer::Shift>> TerminalRenderer::shiftsFor(int row, const Row& want, int first,
                                                                              int last) const {
    std::vector<std::vector<Shift>> ways;
    // The rows beyond the screen's 80 columns would move as well.
    if (cols_ != kScreenCols) return ways;
    bool canInsert = !terminal_.insertChars.empty() || !terminal_.insertChar1.empty();
    bool canDelete = !terminal_.deleteChars.empty() || !terminal_.deleteChar1.empty();
    if (!canInsert && !canDelete) return ways;
    auto mismatches = [&](const std::vector<Shift>& shifts) {
        Row shown;
        for (int col = 1; col <= kScreenCols; ++col) shown[col - 1] = shownAt(row, col);
        for (const auto& shift : shifts) {
            if (shift.insert) {
                for (int col = kScreenCols; col >= shift.col; --col)
                    shown[col - 1] = col - shift.count >= shift.col ? shown[col - 1 - shift.count] : Look{};
            } else {
                for (int col = shift.col; col <= kScreenCols; ++col)
                    shown[col - 1] = col + shift.count <= kScreenCols ? shown[col - 1 + shift.count] : Look{};
            }
        }
        int count = 0;
        for (int col = 1; col <= kScreenCols; ++col) count += !showsSame(shown[col - 1], want[col - 1]);
        return count;
    };
    // The best place for the mend among a few after the moved text.
    auto withMend = [&](std::vector<Shift> shifts, bool insertMend, int from, bool mendFirst) {
        std::vector<Shift> best;
        int fewest = mismatches(shifts);
        for (int col = std::max(from, first + 1); col <= std::min(from + 4, kScreenCols); ++col) {
            std::vector<Shift> tried = shifts;
            Shift mend{col, shifts[0].count, insertMend};
            if (mendFirst) tried.insert(tried.begin(), mend);
            else tried.push_back(mend);
            int count = mismatches(tried);
            if (count < fewest) fewest = count, best = tried;
        }
        return best;
    };
    for (int count = 1; count <= 4 && count < last - first; ++count) {
        bool inserted = canInsert, deleted = canDelete;
        for (int col = first + count; col <= last && inserted; ++col)
            inserted = showsSame(want[col - 1], shownAt(row, col - count));
        for (int col = first; col <= last - count && deleted; ++col)
            deleted = showsSame(want[col - 1], shownAt(row, col + count));
        if (inserted) {
            ways.push_back({{first, count, true}});
            if (canDelete) {
                auto mended = withMend(ways.back(), false, last - count + 1, true);
                if (!mended.empty()) ways.push_back(mended);
            }
        }
        if (deleted) {
            ways.push_back({{first, count, false}});
            if (canInsert) {
                auto mended = withMend(ways.back(), true, last - count + 1, false);
                if (!mended.empty()) ways.push_back(mended);
            }
        }
    }
    return ways;
}

// Inserts and deletes characters as `shifts` say, one after the other.
bool TerminalRenderer::applyShifts(int row, const std::vector<Shift>& shifts) {
    for (const auto& shift : shifts) {
        const std::string& many = shift.insert ? terminal_.insertChars : terminal_.deleteChars;
        const std::string& one = shift.insert ? terminal_.insertChar1 : terminal_.deleteChar1;
        std::string bytes = withParameters(many, shift.count);
        if (shift.count == 1 && !one.empty() && (bytes.empty() || one.size() < bytes.size())) bytes = one;
        if (bytes.empty()) return false;
        moveTo(row, shift.col);
        Look fill = eraseFill();
        state_.out += bytes;
        if (shift.insert) {
            for (int col = kScreenCols; col >= shift.col; --col)
                shownAt(row, col) = col - shift.count >= shift.col ? shownAt(row, col - shift.count) : fill;
        } else {
            for (int col = shift.col; col <= kScreenCols; ++col)
                shownAt(row, col) = col + shift.count <= kScreenCols ? shownAt(row, col + shift.count) : fill;
        }
    }
    return true;
}

void TerminalRenderer::paintRow(int row, const Row& want) {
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
void TerminalRenderer::paintBlankRun(int row, const Row& want, int col, int lastCol) {
    const Look& blank = want[col - 1];
    int runEnd = col, lastDiffering = col;
    while (runEnd < kScreenCols && showsSame(want[runEnd], blank)) {
        ++runEnd;
        if (!showsSame(shownAt(row, runEnd), blank)) lastDiffering = runEnd;
    }
    moveTo(row, col);
    // Where the terminal erases in the current background, or the blanks are in its defaults.
    bool erasable = !blank.reverse && (terminal_.backgroundColourErase || blank.bg == kDefault);
    int count = lastDiffering - col + 1;
    if (erasable && count > 3) {
        Pen pen;
        std::string penChange;
        if (terminal_.backgroundColourErase) penChange = penBytes(blank, pen);
        else if (!state_.penKnown || !(state_.pen == Pen{})) penChange = terminal_.attributesOff;
        std::string erase;
        int erasedTo = 0;
        bool toEnd = runEnd == kScreenCols && (cols_ == kScreenCols || blank.bg == kDefault);
        if (toEnd && !terminal_.clearToEndOfLine.empty()) erase = terminal_.clearToEndOfLine, erasedTo = kScreenCols;
        std::string chars = withParameters(terminal_.eraseChars, count);
        if (!chars.empty() && (erase.empty() || chars.size() < erase.size())) erase = chars, erasedTo = lastDiffering;
        // An erase leaves the cursor where it is; blanks written take it past them.
        if (!erase.empty() && erase.size() + 4 < static_cast<std::size_t>(count)) {
            state_.out += penChange;
            state_.pen = pen;
            state_.penKnown = true;
            state_.out += erase;
            Look erased = blank;
            erased.fg = kDefault;
            for (int at = col; at <= erasedTo; ++at) shownAt(row, at) = erased;
            return;
        }
    }
    if (lastDiffering >= col) putRun(row, col, blank, std::min(lastDiffering, lastCol) - col + 1);
}

// The last cell of the last row, on a terminal that would scroll after it: drawn one column to
// the left and pushed into place by inserting the cell before it.
void TerminalRenderer::paintCorner(int row, const Row& want) {
    std::string insert = terminal_.insertChar1.empty() ? withParameters(terminal_.insertChars, 1) : terminal_.insertChar1;
    if (insert.empty()) return;  // left as it is: drawing it would scroll the screen
    moveTo(row, kScreenCols - 1);
    put(row, kScreenCols - 1, want[kScreenCols - 1]);
    moveTo(row, kScreenCols - 1);
    state_.out += insert;
    shownAt(row, kScreenCols) = want[kScreenCols - 1];
    put(row, kScreenCols - 1, want[kScreenCols - 2]);
    state_.cursorKnown = state_.rowKnown = false;
}

void TerminalRenderer::moveTo(int row, int col) {
    if (state_.cursorKnown && state_.row == row && state_.col == col) return;
    state_.out += moveBytes(row, col);
    state_.row = row;
    state_.col = col;
    state_.cursorKnown = state_.rowKnown = true;
}

std::string TerminalRenderer::moveBytes(int row, int col) const {
    if (state_.cursorKnown) return moveBytesFrom(state_.row, state_.col, row, col);
    std::string best = withParameters(terminal_.cursorAddress, row - 1, col - 1);
    if (!state_.rowKnown) return best;
    // Where only the row is known, a carriage return makes the column known, or the column is
    // set outright.
    if (!terminal_.carriageReturn.empty()) {
        std::string fromStart = terminal_.carriageReturn + moveBytesFrom(state_.row, 1, row, col);
        if (best.empty() || fromStart.size() < best.size()) best = fromStart;
    }
    std::string vertical = verticalBytes(state_.row, row);
    std::string column = withParameters(terminal_.columnAddress, col - 1);
    if ((!vertical.empty() || state_.row == row) && !column.empty() && (best.empty() || vertical.size() + column.size() < best.size()))
        best = vertical + column;
    return best;
}

// To a row, whatever the column (for inserting and deleting rows).
void TerminalRenderer::moveToRow(int row) {
    if (!state_.rowKnown && !state_.cursorKnown) {
        moveTo(row, 1);
        return;
    }
    if (state_.row == row) return;
    std::string vertical = verticalBytes(state_.row, row);
    if (vertical.empty()) {
        moveTo(row, 1);
        return;
    }
    std::string along = state_.cursorKnown ? moveBytesFrom(state_.row, state_.col, row, state_.col) : std::string{};
    state_.out += !along.empty() && along.size() < vertical.size() ? along : vertical;
    state_.row = row;
}

// The shortest move from one row to another that keeps the column ("" when there is none).
std::string TerminalRenderer::verticalBytes(int from, int to) const {
    if (from == to) return {};
    std::string best;
    bool found = false;
    int rows = to - from;
    if (rows < 0) {
        keepShorter(best, found, repeated(terminal_.up1, -rows), !terminal_.up1.empty() && -rows <= 4);
        keepShorter(best, found, withParameters(terminal_.up, -rows), !terminal_.up.empty());
    } else {
        keepShorter(best, found, withParameters(terminal_.down, rows), !terminal_.down.empty());
    }
    keepShorter(best, found, withParameters(terminal_.rowAddress, to - 1), !terminal_.rowAddress.empty());
    return best;
}

std::string TerminalRenderer::moveBytesFrom(int fromRow, int fromCol, int row, int col) const {
    std::string best;
    bool found = false;
    keepShorter(best, found, withParameters(terminal_.cursorAddress, row - 1, col - 1), !terminal_.cursorAddress.empty());
    int rows = row - fromRow;
    if (rows == 0) {
        if (fromCol == col) return {};
        std::string horizontal = horizontalBytes(row, fromCol, col);
        if (!horizontal.empty()) keepShorter(best, found, horizontal);
        return best;
    }
    std::string vertical = verticalBytes(fromRow, row);
    if (!vertical.empty()) {
        std::string horizontal = horizontalBytes(row, fromCol, col);
        if (!horizontal.empty() || fromCol == col) keepShorter(best, found, vertical + horizontal);
    }
    // A carriage return and line feeds: the start of a row below, whatever the line feed does.
    // Where the terminal's output turns each line feed into CR LF, the line feed alone does it,
    // and costs two bytes.
    bool returns = lineFeedReturns_ && terminal_.down1 == "\n";
    if (rows > 0 && rows <= 2 && (returns || !terminal_.carriageReturn.empty()) && !terminal_.down1.empty()) {
        std::string horizontal = col == 1 ? std::string{} : horizontalBytes(row, 1, col);
        if (col == 1 || !horizontal.empty()) {
            std::string way = (returns ? std::string{} : terminal_.carriageReturn) + repeated(terminal_.down1, rows) + horizontal;
            if (!found || wireSize(way) < wireSize(best)) best = way;
        }
    }
    return best;
}

// The shortest way along one row from column `from` to `to` ("" when there is none, or when
// they are the same).
std::string TerminalRenderer::horizontalBytes(int row, int from, int to) const {
    if (from == to) return {};
    std::string best;
    bool found = false;
    int count = to - from;
    if (count > 0) {
        keepShorter(best, found, repeated(terminal_.right1, count), !terminal_.right1.empty() && count <= 4);
        keepShorter(best, found, withParameters(terminal_.right, count), !terminal_.right.empty());
        std::string again;
        if (overwrites(row, from, to, again)) keepShorter(best, found, again);
    } else {
        keepShorter(best, found, repeated(terminal_.left1, -count), !terminal_.left1.empty() && -count <= 4);
        keepShorter(best, found, withParameters(terminal_.left, -count), !terminal_.left.empty());
    }
    keepShorter(best, found, withParameters(terminal_.columnAddress, to - 1), !terminal_.columnAddress.empty());
    if (!terminal_.carriageReturn.empty() && count < 0) {
        std::string again;
        if (to == 1) keepShorter(best, found, terminal_.carriageReturn);
        else if (overwrites(row, 1, to, again)) keepShorter(best, found, terminal_.carriageReturn + again);
    }
    return best;
}

// The cells from `from` up to `to` written again as the terminal shows them, with the pen as it
// is: a way along the row when they are few and short.
bool TerminalRenderer::overwrites(int row, int from, int to, std::string& bytes) const {
    if (to - from > 6 || !state_.penKnown) return false;
    const Pen& pen = state_.pen;
    for (int col = from; col < to; ++col) {
        const Look& look = shownAt(row, col);
        if (look.glyph == kUnknown) return false;
        if (look.blank()) {
            if (look.bg != pen.bg || look.reverse != pen.reverse) return false;
        } else {
            bool alternate = (look.glyph & kAlternate) != 0;
            if (look.fg != pen.fg || look.bg != pen.bg || look.bold != pen.bold || look.blink != pen.blink ||
                look.reverse != pen.reverse || alternate != pen.alternate)
                return false;
        }
        bytes += glyphBytes(look.glyph);
    }
    return true;
}

std::string TerminalRenderer::glyphBytes(char32_t glyph) const {
    std::string bytes;
    if (glyph & kAlternate) bytes += static_cast<char>(glyph & 0xFF);
    else if (utf8_) appendUtf8(bytes, glyph);
    else bytes += static_cast<char>(glyph);
    return bytes;
}

// Writes one cell where the cursor stands (row, col).
// Writes `count` cells of one look from (row, col), where the cursor stands: the character
// repeated by the terminal where that is shorter. The description's repeat takes a character of
// one byte, so only those are repeated (tmux, for one, repeats no other).
void TerminalRenderer::putRun(int row, int col, const Look& look, int count) {
    std::string tail;
    if (count >= 2 && !terminal_.repeatChar.empty() && glyphBytes(look.glyph).size() == 1) {
        std::string repeat = withParameters(terminal_.repeatChar, 'x', count);
        if (repeat.size() > 1 && repeat[0] == 'x') tail = repeat.substr(1);
        if (tail.size() >= glyphBytes(look.glyph).size() * static_cast<std::size_t>(count - 1)) tail.clear();
    }
    if (tail.empty()) {
        for (int at = col; at < col + count; ++at) put(row, at, look);
        return;
    }
    put(row, col, look);
    state_.out += tail;
    for (int at = col + 1; at < col + count; ++at) shownAt(row, at) = shownAt(row, col);
    if (col < cols_) cursorAfter(row, col + count - 1);
}

void TerminalRenderer::put(int row, int col, const Look& look) {
    setPen(look);
    bool alternate = (look.glyph & kAlternate) != 0;
    if (alternate != state_.pen.alternate && !look.blank()) {
        state_.out += alternate ? terminal_.alternateOn : terminal_.alternateOff;
        state_.pen.alternate = alternate;
    }
    state_.out += glyphBytes(look.glyph);
    shownAt(row, col) = look;
    if (look.blank()) {
        shownAt(row, col).fg = kDefault;
        shownAt(row, col).bold = shownAt(row, col).blink = false;
    }
    cursorAfter(row, col);
}

// Where the cursor is after a cell was written at (row, col).
void TerminalRenderer::cursorAfter(int row, int col) {
    state_.col = col + 1;
    // At the last column the cursor waits there (its column is then taken as not known), wraps
    // to the next row, or stays, as the terminal has it.
    if (col >= cols_) {
        if (terminal_.eatsNewlineAtMargin) {
            state_.cursorKnown = false;
        } else if (terminal_.autoMargins) {
            state_.row = row + 1;
            state_.col = 1;
            state_.cursorKnown = row < lines_;
        } else {
            state_.col = cols_;
        }
    }
}

void TerminalRenderer::setPen(const Look& look) {
    Pen pen;
    state_.out += penBytes(look, pen);
    state_.pen = pen;
    state_.penKnown = true;
}

// The attributes a cell needs, from the pen in force: only what changes, in one sequence where
// the terminal's strings allow; a blank keeps the foreground, bold and blink it finds.
std::string TerminalRenderer::penBytes(const Look& look, Pen& result) const {
    const Pen& now = state_.pen;
    bool known = state_.penKnown;
    Pen want{look.fg, look.bg, look.bold, look.blink, look.reverse, known && now.alternate};
    if (look.blank() && known) {
        want.fg = now.fg;
        want.bold = now.bold;
        want.blink = now.blink;
    }
    bool reset = !known || (now.bold && !want.bold) || (now.blink && !want.blink) || (now.reverse && !want.reverse) ||
                 (now.fg != kDefault && want.fg == kDefault) || (now.bg != kDefault && want.bg == kDefault);
    Pen from = reset ? Pen{} : now;
    std::string bytes = reset ? terminal_.attributesOff : std::string{};
    if (reset) want.alternate = false;
    if (want.bold && !from.bold) bytes += terminal_.bold;
    if (want.blink && !from.blink) bytes += terminal_.blink;
    if (want.reverse && !from.reverse) bytes += terminal_.reverse;
    if (want.fg != from.fg) bytes += withParameters(terminal_.foreground, want.fg);
    if (want.bg != from.bg) bytes += withParameters(terminal_.background, want.bg);
    result = want;
    return joinedRenditions(bytes);
}

// Sets the pen for erasing: on a terminal that erases in the current background any pen without
// reverse will do, elsewhere only the plain one. The erased cells look as returned.
TerminalRenderer::Look TerminalRenderer::eraseFill() {
    // Where the description does not say how the terminal erases, the cells may come in the
    // defaults or in the current background: not known, they are drawn again. Beyond the
    // screen's 80 columns they must be in the defaults, so the pen is made plain for them.
    if (!terminal_.backgroundColourErase && cols_ == kScreenCols) {
        Look unknown;
        unknown.glyph = kUnknown;
        return unknown;
    }
    if (!terminal_.backgroundColourErase || !state_.penKnown || cols_ != kScreenCols) {
        state_.out += plainAttributes();
        return Look{};
    }
    if (state_.pen.reverse) {
        Look plain;
        plain.bg = state_.pen.bg;
        setPen(plain);
    }
    Look fill;
    fill.bg = state_.pen.bg;
    return fill;
}

}  // namespace dezidu
