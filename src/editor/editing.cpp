// The keys that change the text or end the editor: typing with word wrap, Tab, Enter, Backspace,
// Del, the line delete ^Y with its undo ^U, F2 and Esc. Each edit first makes sure the text (or
// the undo stack) may grow as far as the edit needs; when it may not, the edit is not made.
#include "editor/editor.hpp"

#include "editor/text_lines.hpp"
#include "platform/machine/platform.hpp"
#include "toolkit/key_reader.hpp"

namespace dezidu {

namespace {

constexpr int kTabStop = 8;
constexpr char kUndoSeparator = '\x01';

std::size_t at(int pos) { return static_cast<std::size_t>(pos - 1); }

}  // namespace

bool Editor::currentLineFits() const {
    const auto& line = currentLine_;
    return line.lineStart >= 1 && line.lineLength >= 0 && line.lineEnd == line.lineStart + line.lineLength &&
           line.lineEnd <= static_cast<int>(p_.text.size()) && p_.text[at(line.lineEnd)] == '\r';
}

// True when nothing follows the line's line end: it is the text's last line.
bool Editor::endsTheText(const CurrentLine& line) const {
    return line.lineEnd + text_lines::lineEndLength(p_.text, line.lineEnd) - 1 >= static_cast<int>(p_.text.size());
}

void Editor::typeCharacter(char ch) {
    if (!currentLineFits()) return;
    auto& text = p_.text;
    const auto line = currentLine_;
    int column = textColumn();
    if (column < 0) return;
    int padding = column > line.lineLength ? column - line.lineLength : 0;
    // At the line's CR (after any padding) a character is always inserted: overwriting never
    // joins lines.
    bool inserts = lockStates_.insert || column >= line.lineLength;
    int typedAt = line.lineStart + column;

    bool wraps = p_.wrapColumn > 0 && column > p_.wrapColumn;
    int blankAt = 0;  // the blank the wrap breaks at, 0 for none
    if (wraps) {
        if (ch == ' ')
            blankAt = typedAt;
        else if (padding > 0)
            blankAt = typedAt - 1;
        else
            for (int pos = typedAt - 1; pos >= line.lineStart && blankAt == 0; --pos)
                if (text[at(pos)] == ' ') blankAt = pos;
    }

    bool opensLine = wraps && blankAt == 0 && endsTheText(line);
    std::size_t growth = static_cast<std::size_t>(padding) + (inserts ? 1 : 0) + (blankAt != 0 ? 1 : 0) +
                         (opensLine ? 2 : 0);
    machine_.checkStringLength(text.size() + growth);

    if (padding > 0) text.insert(at(line.lineEnd), static_cast<std::size_t>(padding), ' ');
    if (inserts)
        text.insert(at(typedAt), 1, ch);
    else
        text[at(typedAt)] = ch;

    if (!wraps) return cursorRight();
    if (blankAt != 0) {
        text.replace(at(blankAt), 1, "\r\n");
        // The cursor goes right after the typed character, now on the new line.
        placeAtTextColumn(typedAt - blankAt);
    } else {
        // The long word stays whole. On the text's last line there is no next line for the
        // cursor to go to: an empty one is opened, so that what follows comes after the word.
        if (opensLine) text += "\r\n";
        p_.viewOffset = 0;
        p_.cursorCol = p_.leftCol;
    }
    // After the line break: the cursor one row down, or the window one line up in the last row.
    cursorDown();
}

void Editor::typeTab() {
    int column = textColumn();
    if (column < 0) column = 0;
    keys_.PushKeys(std::string(static_cast<std::size_t>(kTabStop - column % kTabStop), ' '));
}

// Beyond the end of the line Enter splits at the line's end, as there: it opens an empty line
// below and leaves the next line alone.
void Editor::pressEnter() {
    if (enterEnds_ && !zoomed_) {
        p_.editCode = edit_code::enterPressed;
        return;
    }
    if (!currentLineFits()) return;
    machine_.checkStringLength(p_.text.size() + 2);
    int column = std::min(std::max(textColumn(), 0), currentLine_.lineLength);
    p_.text.insert(at(currentLine_.lineStart + column), "\r\n");
    p_.cursorCol = p_.leftCol;
    p_.viewOffset = 0;
    cursorDown();
}

void Editor::backspace() {
    if (p_.cursorCol == p_.leftCol && p_.viewOffset == 0) return;
    cursorLeft();
    if (!currentLineFits()) return;
    int column = textColumn();
    if (column >= 0 && column < currentLine_.lineLength) p_.text.erase(at(currentLine_.lineStart + column), 1);
}

// Del on the line's CR, or beyond it, joins the next line to the end of this one. The last line
// has none to join: the text keeps its final line end, also when no redraw follows the key.
void Editor::deleteCharacter() {
    if (!currentLineFits()) return;
    int column = textColumn();
    if (column < 0) return;
    if (column < currentLine_.lineLength) {
        p_.text.erase(at(currentLine_.lineStart + column), 1);
        return;
    }
    int ending = text_lines::lineEndLength(p_.text, currentLine_.lineEnd);
    if (currentLine_.lineEnd + ending > static_cast<int>(p_.text.size())) return;
    p_.text.erase(at(currentLine_.lineEnd), static_cast<std::size_t>(ending));
}

void Editor::deleteLine() {
    if (!currentLineFits()) return;
    const auto line = currentLine_;
    auto ending = static_cast<std::size_t>(text_lines::lineEndLength(p_.text, line.lineEnd));
    auto length = static_cast<std::size_t>(line.lineLength) + ending;
    machine_.checkStringLength(undoStack_.size() + length + 1);
    undoStack_.insert(0, 1, kUndoSeparator);
    undoStack_.insert(0, p_.text, at(line.lineStart), length);
    p_.text.erase(at(line.lineStart), length);
    if (p_.text.empty()) p_.text = "\r\n";
}

// Beyond the end of the line the deleted line goes back at the line's end, as there.
void Editor::undeleteLine() {
    if (undoStack_.empty() || !currentLineFits()) return;
    auto separator = undoStack_.find(kUndoSeparator);
    auto length = separator == std::string::npos ? undoStack_.size() : separator;
    machine_.checkStringLength(p_.text.size() + length);
    int column = std::min(std::max(textColumn(), 0), currentLine_.lineLength);
    p_.text.insert(at(currentLine_.lineStart + column), undoStack_, 0, length);
    undoStack_.erase(0, separator == std::string::npos ? length : length + 1);
}

// Only a save that went through ends the editor: after a failure the operator still has the
// text and can try F2 again or leave with Esc.
void Editor::saveAndEnd() {
    if (SaveTextToFile()) p_.editCode = edit_code::saved;
}

void Editor::abandon() { p_.editCode = edit_code::abandoned; }

}  // namespace dezidu
