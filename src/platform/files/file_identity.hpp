// Which file a name stands for: the file a DOS name ends at, and whether two names are one file.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace dezidu {

class Files;
class FileSystem;
class FolderListings;

// The file a name ends at: resolved as the files resolve it, made absolute, "." and ".." taken
// out, and links followed.
// With `listings`, folders are listed through them (see dos_path.hpp).
std::string resolvedFile(Files& files, std::string_view name, FolderListings* listings = nullptr);

// True when the two names stand for one file: the same file on the same device when both exist
// (so hard links and linked folders count), else the same resolved name without regard to case
// (a file not yet created gets the first spelling that creates it).
bool sameFile(Files& files, std::string_view a, std::string_view b, FolderListings* listings = nullptr);

// A name looked up once, to be compared with others as sameFile compares them.
struct FileIdentity {
    std::string file;  // as resolvedFile gives it
    bool exists = false;
    std::uint64_t device = 0;  // when it exists
    std::uint64_t inode = 0;
};
FileIdentity identityOf(Files& files, std::string_view name, FolderListings* listings = nullptr);
bool sameFile(FileSystem& fs, const FileIdentity& a, const FileIdentity& b);

}  // namespace dezidu
