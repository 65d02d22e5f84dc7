// DOS-style names on a POSIX file system: "\" and "/" both separate, a leading drive letter is
// dropped, trailing blanks are not part of the name, and each part of the name matches what
// exists without regard to case ("DEZIDU.TMP" is dezidu.tmp). A part that matches nothing keeps
// the spelling it was given, so a new file gets the name as written. A folder on the way that
// exists but cannot be listed throws PlatformError, as the name cannot be resolved.
#pragma once

#include <string>
#include <string_view>

namespace dezidu {

class FileSystem;

struct HostPath {
    std::string path;       // the name to hand to the operating system
    bool folderExists = true;  // false when a folder on the way does not exist
};

HostPath hostPathFor(FileSystem& fs, std::string_view dosName);

// Names compared as the program compares them: ASCII letters without regard to case.
bool sameNameIgnoringCase(std::string_view a, std::string_view b);

// `name` in `folder` ("" is the current folder, whose files need no prefix).
std::string joinPath(const std::string& folder, const std::string& name);

// The folder part of a host path ("" for the current folder) and its last part.
std::string folderOf(const std::string& hostPath);
std::string lastPartOf(const std::string& hostPath);

}  // namespace dezidu
