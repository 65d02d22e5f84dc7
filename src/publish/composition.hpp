// Writing one bulletin: the subject, the body in the editor, and the two news files rebuilt.
#pragma once

namespace dezidu {

class Platform;
class KeyReader;
struct Settings;

enum class CompositionEnd {
    published,  // the news files are rebuilt and the closing message shown: the program ends
    abandoned,  // the editor was left without saving: the run starts over
};

CompositionEnd composeBulletin(Platform& machine, KeyReader& keys, const Settings& settings);

}  // namespace dezidu
