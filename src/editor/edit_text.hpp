// The full-screen text editor, working on a text held in one string of CR LF lines.
//
// As in the toolkit, the PascalCase names (`EditText`, `RedrawWindow`, `DrawStatus`,
// `SaveTextToFile`, `EditorErrorHandler`) are the system's own call names for the editor's
// operations; the editor's other steps are lowerCamelCase.
#pragma once

#include <string>

namespace dezidu {

class Platform;
class KeyReader;

// The fourteen values the editor works on, in call order. The caller owns them; the editor
// changes them in place and reports how it ended in `editCode`.
struct EditParameters {
    std::string text;       // the text; ends in CR LF on return
    int topRow = 1;         // first screen row of the text window
    int leftCol = 1;        // first screen column of the text window
    int bottomRow = 25;     // last screen row of the text window
    int rightEdge = 80;     // the column of the right frame, just right of the last text column
    int cursorRow = 0;
    int cursorCol = 0;
    int topOffset = 0;      // 1-based position of the line in the window's first row; 0 means 1
    int viewOffset = 0;     // text columns scrolled off to the left
    std::string fileName;   // written by F2; comes back padded or cut to 40 characters
    int textAttr = 7;
    int frameAttr = 7;
    int wrapColumn = 0;     // a character typed past this text column wraps; 0 or less: no wrap
    int editCode = 0;       // in: 0 edit, 13 Enter ends, 256 draw only; out: 1 F2, 13 Enter, 27 Esc
};

namespace edit_code {
constexpr int editing = 0;
constexpr int saved = 1;
constexpr int enterPressed = 13;
constexpr int abandoned = 27;
constexpr int drawOnly = 256;
}  // namespace edit_code

void EditText(Platform& machine, KeyReader& keys, EditParameters& p);

}  // namespace dezidu
