// DOS-style names on a POSIX file system: "\" and "/" both separate, a leading drive letter is
// dropped, trailing blanks are not part of the name, and each part of the name matches what
// exists without regard to case ("DEZIDU.TMP" is dezidu.tmp). A part that matches nothing keeps
// the spelling it was given, so a new file gets the name as written. A folder on the way that
// exists but cannot be listed throws PlatformError, as the name cannot be resolved.
#pragma once

#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace dezidu {

class FileSystem;

struct HostPath {
    std::string path;       // the name to hand to the operating system
    bool folderExists = true;  // false when a folder on the way does not exist
};

// The folders' names as each was listed, and the names found, the first time a lookup asked:
// the lookups of one step that changes no folder (a check of the news paths) share them, instead
// of looking at each folder on the way again for each name, and listing it again for each name
// that is not there under its own spelling.
class FolderListings {
public:
    struct Listing {
        std::optional<std::vector<std::string>> names;  // sorted; none when it could not be listed
        int error = 0;                                  // then the system's error
    };
    explicit FolderListings(FileSystem& fs) : fs_(fs) {}
    const Listing& of(const std::string& folder);
    // The current folder, asked of the system the first time only.
    const std::string& currentDirectory();
    // Whether something is at `path` under that very spelling (links not followed), asked of the
    // system the first time only.
    bool isThere(const std::string& path);

private:
    FileSystem& fs_;
    std::map<std::string, Listing> listed_;
    std::map<std::string, bool> there_;
    std::optional<std::string> currentDirectory_;
};

// With `listings`, the folders on the way are listed through them.
HostPath hostPathFor(FileSystem& fs, std::string_view dosName, FolderListings* listings = nullptr);

// Names compared as the program compares them: ASCII letters without regard to case.
bool sameNameIgnoringCase(std::string_view a, std::string_view b);

// `name` in `folder` ("" is the current folder, whose files need no prefix).
std::string joinPath(const std::string& folder, const std::string& name);

// The folder part of a host path ("" for the current folder) and its last part.
std::string folderOf(const std::string& hostPath);
std::string lastPartOf(const std::string& hostPath);

}  // namespace dezidu
