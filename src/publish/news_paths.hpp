// The working files of a publication, and the names the news files must not have.
#pragma once

#include <string>
#include <string_view>

namespace dezidu {

class Files;
struct Settings;

// The working files of a publication, in the current folder: the body as the editor saved it,
// and the two news files as they are built.
constexpr const char* kBodyFileName = "DEZIDU.TMP";
constexpr const char* kAsciiWorkFileName = "dezidu.asc";
constexpr const char* kAnsiWorkFileName = "dezidu.ans";

// Error 64 when a news path names one of the working files in `workingFolder` ("" the current
// one): building the news file from itself would destroy it. An empty path is left to the open
// that follows, which refuses it.
void refuseWorkingFileAsNewsPath(Files& files, std::string_view newsPath, const std::string& workingFolder = {});

// Both news paths of the settings checked as above, before any file is written.
void checkNewsPaths(Files& files, const Settings& settings, const std::string& workingFolder = {});

}  // namespace dezidu
