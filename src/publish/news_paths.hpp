// Where the news files are, as the file system names them, and the names they must not have.
#pragma once

#include <string>
#include <string_view>

namespace dezidu {

class Platform;

// The working files of a publication, in the current folder.
constexpr const char* kBodyFileName = "dezidu.tmp";
constexpr const char* kAsciiWorkFileName = "dezidu.asc";
constexpr const char* kAnsiWorkFileName = "dezidu.ans";

// The file a name ends at: resolved as the files resolve it, made absolute, "." and ".." taken
// out, and links followed.
std::string resolvedFile(Platform& machine, std::string_view name);

// True when the two names end at the same file, compared without regard to case.
bool sameFile(Platform& machine, std::string_view a, std::string_view b);

// Error 64 when a news path names one of the working files: building the news file from itself
// would destroy it. An empty path is left to the open that follows, which refuses it.
void refuseWorkingFileAsNewsPath(Platform& machine, std::string_view newsPath);

}  // namespace dezidu
