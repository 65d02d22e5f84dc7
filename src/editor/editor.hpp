// One call of the editor: the caller's parameters and the working state that lives until the
// call returns. `EditText` makes one Editor and runs it; tests drive it a key at a time.
#pragma once

#include <cstdint>
#include <string>

#include "editor/edit_text.hpp"
#include "editor/error_trap.hpp"
#include "platform/machine/keyboard.hpp"

namespace dezidu {

class Platform;
class KeyReader;

// The line in the cursor's row, as the last redraw found it.
struct CurrentLine {
    int lineStart = 1;   // position of its first character
    int lineLength = 0;  // characters before its CR
    int lineEnd = 1;     // position of its CR
    friend bool operator==(const CurrentLine&, const CurrentLine&) = default;
};

class Editor {
public:
    Editor(Platform& machine, KeyReader& keys, EditParameters& p);

    // The whole call: entry, the key loop, the end sequence.
    void run();

    // The parts of run(), for tests that look between keys.
    void enter();
    // One pass of the key loop: redraw, wait for a key, handle it. False once the editor ends.
    bool pass();
    void finish();

    // Drawing.
    void RedrawWindow();
    void DrawStatus();
    void drawWindowFrame();  // the frame around the text window, by DrawFrame
    void placeCursor();
    void ToggleZoom();

    // Movement and scrolling.
    void ScrollDownOneLine();
    void ScrollUpOneLine();
    void PageDown();
    void PageUp();
    void EditBeep();

    // Saving: true when every step of it succeeded.
    bool SaveTextToFile();

    // One key by the dispatch table.
    void handleKey(const std::string& key);

    const CurrentLine& currentLine() const { return currentLine_; }
    int lastTextRow() const { return lastTextRow_; }
    const LockStates& lockStates() const { return lockStates_; }
    bool enterEnds() const { return enterEnds_; }
    bool zoomed() const { return zoomed_; }
    const std::string& undoStack() const { return undoStack_; }
    const ErrorTrap& trap() const { return trap_; }

private:
    struct Window {
        int topRow, leftCol, bottomRow, rightEdge;
    };

    int width() const { return p_.rightEdge - p_.leftCol; }
    int textColumn() const { return p_.cursorCol - p_.leftCol + p_.viewOffset; }
    // True when `currentLine_` still fits the text (a failed redraw can leave it stale).
    bool currentLineFits() const;
    bool endsTheText(const CurrentLine& line) const;
    std::string waitForKey();
    void recoverTopOffset();

    // Movement keys.
    void cursorDown();
    void cursorUp();
    void cursorRight();
    void cursorLeft();
    void cursorHome();
    void cursorEnd();
    void pageDownWhenFull();
    void placeAtTextColumn(int column);

    // Editing keys.
    void typeCharacter(char ch);
    void typeTab();
    void pressEnter();
    void backspace();
    void deleteCharacter();
    void deleteLine();
    void undeleteLine();
    void saveAndEnd();
    void abandon();

    Platform& machine_;
    KeyReader& keys_;
    EditParameters& p_;
    ErrorTrap trap_;
    std::int32_t videoSegment_ = 0;

    CurrentLine currentLine_;
    int lastTextRow_ = 0;
    LockStates lockStates_;
    bool enterEnds_ = false;
    bool zoomed_ = false;
    std::string undoStack_;

    Window callerWindow_{};
    std::string screenBeforeZoom_;
};

}  // namespace dezidu
