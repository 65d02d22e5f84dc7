// What the editor puts on the screen: the frame, the text window, the status text with the lock
// states, the hardware cursor, and the full-screen view.
#include "editor/editor.hpp"

#include "editor/text_lines.hpp"
#include "platform/machine/platform.hpp"
#include "toolkit/boxes.hpp"
#include "toolkit/video.hpp"

namespace dezidu {

namespace {

constexpr int kStatusWidthNeeded = 21;  // the status text is written only in wider windows
constexpr int kZoomTop = 2, kZoomLeft = 1, kZoomBottom = 24, kZoomRightEdge = 81;
constexpr int kZoomRows = 23;

std::string statusText(const LockStates& locks) {
    std::string text = locks.insert ? "(Ins)" : "(Ovr)";
    text += locks.caps ? "(Caps)" : "(Norm)";
    text += locks.num ? "(Num)" : "(Pad)";
    text += locks.scroll ? "(ScLk)" : "(Edit)";
    return text;
}

}  // namespace

void Editor::drawWindowFrame() {
    DrawFrame(machine_, p_.topRow - 1, p_.leftCol - 1, p_.bottomRow + 1, p_.rightEdge, p_.frameAttr, videoSegment_);
}

void Editor::DrawStatus() {
    if (width() < kStatusWidthNeeded) return;
    int row = zoomed_ ? kScreenRows : p_.bottomRow + 1;
    int col = zoomed_ ? 1 : p_.leftCol + 3;
    WriteCells(machine_, row, col, statusText(lockStates_), p_.frameAttr, videoSegment_);
}

void Editor::placeCursor() {
    machine_.console.locate(p_.cursorRow, p_.cursorCol);
    machine_.console.showCursor(true);
}

// A first row past the text's last line (after ^Y took the last line while it stood in the
// first row, or from the caller) would leave the cursor outside the window: the text's last
// line goes into the first row instead.
void Editor::recoverTopOffset() {
    if (p_.topOffset <= 1 || text_lines::findLineEnd(p_.text, p_.topOffset) != 0) return;
    p_.topOffset = text_lines::previousLineStart(p_.text, static_cast<int>(p_.text.size()) + 1);
}

void Editor::RedrawWindow() {
    auto& text = p_.text;
    if (p_.topOffset <= 0) p_.topOffset = 1;
    if (!text_lines::endsInCrLf(text)) {
        // A last line already ended by a CR alone only needs its LF.
        std::string ending = !text.empty() && text.back() == '\r' ? "\n" : "\r\n";
        machine_.checkStringLength(text.size() + ending.size());
        text += ending;
    }
    recoverTopOffset();

    int w = width() > 0 ? width() : 0;
    int pos = p_.topOffset;
    lastTextRow_ = 0;
    CurrentLine lastShown = currentLine_;
    std::string cells;
    for (int row = p_.topRow; row <= p_.bottomRow; ++row) {
        int cr = text_lines::findLineEnd(text, pos);
        int length = 0;
        if (cr != 0) {
            length = cr - pos;
            lastShown = {pos, length, cr};
        } else if (lastTextRow_ == 0) {
            lastTextRow_ = row - 1;
        }
        if (row == p_.cursorRow) currentLine_ = {pos, length, pos + length};

        cells.assign(static_cast<std::size_t>(w), ' ');
        if (p_.viewOffset < length) {
            auto shown = std::min(length - p_.viewOffset, w);
            text.copy(cells.data(), static_cast<std::size_t>(shown), static_cast<std::size_t>(pos - 1 + p_.viewOffset));
        }
        WriteCells(machine_, row, p_.leftCol, cells, p_.textAttr, videoSegment_);

        pos = cr != 0 ? text_lines::nextLineStart(text, cr) : static_cast<int>(text.size());
    }
    if (lastTextRow_ != 0) {
        if (p_.cursorRow > lastTextRow_) {
            p_.cursorRow = lastTextRow_;
            currentLine_ = lastShown;
        }
        if (p_.cursorCol > p_.leftCol + currentLine_.lineLength) p_.cursorCol = p_.leftCol + currentLine_.lineLength;
    }
}

void Editor::ToggleZoom() {
    if (!zoomed_) {
        zoomed_ = true;
        callerWindow_ = {p_.topRow, p_.leftCol, p_.bottomRow, p_.rightEdge};
        p_.cursorRow = p_.cursorRow - p_.topRow + kZoomTop;
        p_.cursorCol = p_.cursorCol - p_.leftCol + kZoomLeft;
        p_.topRow = kZoomTop;
        p_.leftCol = kZoomLeft;
        p_.bottomRow = kZoomBottom;
        p_.rightEdge = kZoomRightEdge;
        screenBeforeZoom_ = SaveScreen(machine_);
        machine_.console.locate(kZoomTop, 1);
        machine_.console.print(std::string(static_cast<std::size_t>(kZoomRows * kScreenCols), ' '));
        return;
    }
    zoomed_ = false;
    p_.topRow = callerWindow_.topRow;
    p_.leftCol = callerWindow_.leftCol;
    p_.bottomRow = callerWindow_.bottomRow;
    p_.rightEdge = callerWindow_.rightEdge;
    p_.cursorRow = p_.cursorRow - kZoomTop + p_.topRow;
    p_.cursorCol = p_.cursorCol - kZoomLeft + p_.leftCol;
    if (p_.cursorCol > p_.rightEdge) {
        p_.viewOffset += p_.cursorCol - p_.rightEdge;
        p_.cursorCol = p_.rightEdge;
    }
    RestoreScreen(machine_, screenBeforeZoom_);
    while (p_.cursorRow > p_.bottomRow) {
        int cr = text_lines::findLineEnd(p_.text, p_.topOffset);
        if (cr != 0) p_.topOffset = text_lines::nextLineStart(p_.text, cr);
        --p_.cursorRow;
    }
}

}  // namespace dezidu
