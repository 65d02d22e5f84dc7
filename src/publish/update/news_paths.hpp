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
// The last days of the bulletins that expire (see bulletin_expiry.hpp), in the current folder,
// beside dezidu.cfg.
constexpr const char* kExpiryFileName = "dezidu.exp";
// The working file of a file of Dezidu's own that an update changes with the news files.
constexpr const char* kSideWorkFileName = "dezidu.sid";

// Error 64 when a news path names one of the working files in `workingFolder` ("" the current
// one), dezidu.cfg, a screen image or a rescue copy, compared by device and inode: building the
// news file from itself would destroy it. An empty path is left alone.
void refuseWorkingFileAsNewsPath(Files& files, std::string_view newsPath, const std::string& workingFolder = {});

// Both news paths of the settings checked before any file is written, by looking only: each must
// be set (else error 64), not name one of Dezidu's own files as above (64), lie in a folder that
// exists (76) and may be written, and be, after its links, a regular file that may be written or
// nothing yet; a folder, a device or a FIFO is error 64.
void checkNewsPaths(Files& files, const Settings& settings, const std::string& workingFolder = {});

}  // namespace dezidu
