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
// is never touched. It is written to a temporary, made to reach the disk and renamed, so no
// incomplete copy is ever left. When the current folder cannot take it, the copy goes to the
// user's home folder. Gives where it is written, saying so when that is the home folder; a
// failure in both throws PlatformError (the current folder's).
std::string writeRescueCopy(Files& files, std::string_view text);

// Keeps the file `name` (a body the editor saved) as the next rescue copy of the current folder,
// by renaming it, or else as a copy written as above, and removes it. Gives where it is kept.
std::string keepAsRescueCopy(Files& files, std::string_view name);

}  // namespace dezidu
