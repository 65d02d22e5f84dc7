// Writing one bulletin: the subject, the body in the editor, and the two news files rebuilt.
#pragma once

#include "editor/edit_text.hpp"

namespace dezidu {

class Platform;
class KeyReader;
struct Settings;

enum class CompositionEnd {
    published,  // the news files are rebuilt and the closing message shown: the program ends
    abandoned,  // the editor was left without saving: the run starts over
    refused,    // a news path was refused before the subject was asked: back to the menu
};

CompositionEnd composeBulletin(Platform& machine, KeyReader& keys, const Settings& settings);

// The editor as the bulletin is written in it: an empty text in rows 3-24 and columns 2-77 (row 1
// keeps the commands line), cyan on blue in a light blue frame, word wrap at column 70, and F2
// saving to dezidu.tmp.
EditParameters bulletinEditorParameters();

}  // namespace dezidu
