// Cursor movement and scrolling. Movement never changes the text; the redraw after the key
// pulls the cursor back onto the text when the text ends inside the window.
#include "editor/editor.hpp"

#include "editor/text_lines.hpp"
#include "platform/machine/platform.hpp"

namespace dezidu {

namespace {
constexpr int kBeepHertz = 100;
constexpr double kBeepTicks = 0.1;
}  // namespace

void Editor::EditBeep() { machine_.sound.tone(kBeepHertz, kBeepTicks); }

void Editor::cursorDown() {
    if (p_.cursorRow < p_.bottomRow)
        ++p_.cursorRow;
    else
        ScrollDownOneLine();
}

void Editor::cursorUp() {
    if (p_.cursorRow > p_.topRow)
        --p_.cursorRow;
    else
        ScrollUpOneLine();
}

void Editor::cursorRight() {
    if (p_.cursorCol < p_.rightEdge - 1)
        ++p_.cursorCol;
    else
        ++p_.viewOffset;
}

void Editor::cursorLeft() {
    if (p_.cursorCol > p_.leftCol)
        --p_.cursorCol;
    else if (p_.viewOffset > 0)
        --p_.viewOffset;
}

void Editor::cursorHome() {
    if (p_.cursorCol > p_.leftCol || p_.viewOffset != 0) {
        p_.viewOffset = 0;
        p_.cursorCol = p_.leftCol;
        return;
    }
    p_.cursorCol = p_.leftCol;
    p_.cursorRow = p_.topRow;
    p_.topOffset = 1;
}

void Editor::cursorEnd() { placeAtTextColumn(currentLine_.lineLength); }

// The cursor on text column `column` of its line, unscrolled when the column fits the window.
void Editor::placeAtTextColumn(int column) {
    if (p_.leftCol + column <= p_.rightEdge - 1) {
        p_.viewOffset = 0;
        p_.cursorCol = p_.leftCol + column;
    } else {
        p_.cursorCol = p_.rightEdge - 1;
        p_.viewOffset = p_.leftCol + column - (p_.rightEdge - 1);
    }
}

void Editor::ScrollDownOneLine() {
    // Is there a line below the one in the window's last row, in the text as it is now?
    const auto& text = p_.text;
    int pos = p_.topOffset;
    bool lineBelow = true;
    for (int row = p_.topRow; row <= p_.bottomRow && lineBelow; ++row) {
        int cr = text_lines::findLineEnd(text, pos);
        if (cr == 0) lineBelow = false;
        else pos = text_lines::nextLineStart(text, cr);
    }
    if (!lineBelow || pos > static_cast<int>(text.size())) {
        EditBeep();
        return;
    }
    p_.topOffset = text_lines::nextLineStart(text, text_lines::findLineEnd(text, p_.topOffset));
}

void Editor::ScrollUpOneLine() {
    if (p_.topOffset > 1)
        p_.topOffset = text_lines::previousLineStart(p_.text, p_.topOffset);
    else
        EditBeep();
}

void Editor::PageDown() {
    for (int i = 0; i < p_.bottomRow - p_.topRow; ++i) {
        int cr = text_lines::findLineEnd(p_.text, p_.topOffset);
        if (cr == 0) return;
        p_.topOffset = text_lines::nextLineStart(p_.text, cr);
    }
}

// The PgDn key: a window that the last redraw could not fill already shows the end of the text.
void Editor::pageDownWhenFull() {
    if (lastTextRow_ == 0) PageDown();
}

void Editor::PageUp() {
    for (int i = 0; i < p_.bottomRow - p_.topRow; ++i) {
        if (p_.topOffset <= 1) return;
        p_.topOffset = text_lines::previousLineStart(p_.text, p_.topOffset);
    }
}

}  // namespace dezidu
