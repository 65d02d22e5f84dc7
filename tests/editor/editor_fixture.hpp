// The editor as bulletin composition calls it: window rows 3-24, columns 2-77, under light cyan
// on black, on a headless machine in a temporary folder. The composition's own parameters are
// checked against these by its tests.
#pragma once

#include <string>

#include "editor/edit_text.hpp"
#include "editor/editor.hpp"
#include "platform/machine/key_codes.hpp"
#include "support/test_machine.hpp"
#include "toolkit/key_reader.hpp"

namespace dezidu::testing {

// The bulletin's window: cyan on blue in a light blue frame, word wrap at column 70, F2 saving
// to DEZIDU.TMP.
inline EditParameters bulletinParameters(std::string text = {}) {
    EditParameters p;
    p.text = std::move(text);
    p.topRow = 3;
    p.leftCol = 2;
    p.bottomRow = 24;
    p.rightEdge = 78;
    p.fileName = "DEZIDU.TMP";
    p.textAttr = 0x13;
    p.frameAttr = 0x19;
    p.wrapColumn = 70;
    p.editCode = edit_code::editing;
    return p;
}

// "line 1\r\n" ... "line n\r\n".
inline std::string numberedLines(int count) {
    std::string text;
    for (int i = 1; i <= count; ++i) text += "line " + std::to_string(i) + "\r\n";
    return text;
}

class EditorTest : public MachineTest {
protected:
    KeyReader keys{machine.keyboard};
    EditParameters p = bulletinParameters();

    EditorTest() { machine.console.setColour(11, 0); }

    // Runs the whole call on a key script (which has to end the editor).
    void edit(std::string_view script) {
        terminal.type(script);
        EditText(machine, keys, p);
    }

    // 80 CP437 bytes of a row of the screen memory.
    std::string cells(int row) const { return machine.screen.rowText(row); }
    // Text columns leftCol..rightEdge-1 of a row, trailing blanks removed.
    std::string windowRow(int row) const {
        auto text = machine.screen.rowText(row).substr(1, 76);
        return text.substr(0, text.find_last_not_of(' ') + 1);
    }
    ScreenPos cursor() const { return {p.cursorRow, p.cursorCol}; }
};

}  // namespace dezidu::testing
