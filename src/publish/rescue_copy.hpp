// The text being written in the editor when the program is told to end (a hang-up, SIGTERM) is
// kept in a file of its own, so that nothing typed is lost.
#pragma once

#include <string>
#include <string_view>

namespace dezidu {

class Files;

// The first rescue copy's name; later ones add ".1", ".2", ...
constexpr const char* kRescueFileName = "dezidu.sav";

// Writes `text` byte for byte to a new file in the current folder: dezidu.sav, or, when a file
// of that name exists (in any case of letters), dezidu.sav.1, dezidu.sav.2, ... An existing file
// is never touched. The new file is made to reach the disk before this returns. Gives the name
// written; a failure throws PlatformError, and no incomplete copy is left behind.
std::string writeRescueCopy(Files& files, std::string_view text);

}  // namespace dezidu
