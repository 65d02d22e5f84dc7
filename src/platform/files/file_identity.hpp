// Which file a name stands for: the file a DOS name ends at, and whether two names are one file.
#pragma once

#include <string>
#include <string_view>

namespace dezidu {

class Files;
class FolderListings;

// The file a name ends at: resolved as the files resolve it, made absolute, "." and ".." taken
// out, and links followed.
// With `listings`, folders are listed through them (see dos_path.hpp).
std::string resolvedFile(Files& files, std::string_view name, FolderListings* listings = nullptr);

// True when the two names stand for one file: the same file on the same device when both exist
// (so hard links and linked folders count), else the same resolved name without regard to case
// (a file not yet created gets the first spelling that creates it).
bool sameFile(Files& files, std::string_view a, std::string_view b, FolderListings* listings = nullptr);

}  // namespace dezidu
