// The working files of a publication, and the names the news files must not have.
#pragma once

#include <string>
#include <string_view>

#include "publish/news_format.hpp"

namespace dezidu {

class Files;
struct Settings;

// The working file of a publication that holds the body as the editor saved it, in the current
// folder; each format names its own working file beside it.
constexpr const char* kBodyFileName = "DEZIDU.TMP";
// The last days of the bulletins that expire (see bulletin_expiry.hpp), in the current folder
// beside dezidu.cfg: the side file that an update may change with the news files.
constexpr const char* kExpiryFileName = "dezidu.exp";
// The working file of the side file's new content while an update builds it.
constexpr const char* kSideWorkFileName = "dezidu.sid";

// The news path of each format checked before any file is written, by looking only: each must
// be set (else error 64), not name one of Dezidu's own files (64: the working files of `formats`
// in `workingFolder`, "" the current one, dezidu.cfg, a screen image or a rescue copy, compared
// by device and inode, since building a news file from itself would destroy it), lie in a folder
// that exists (76) and may be written, and be, after its links, a regular file that may be
// written or nothing yet; a folder, a device or a FIFO is error 64.
void checkNewsPaths(Files& files, NewsFormats formats, const Settings& settings, const std::string& workingFolder = {});

}  // namespace dezidu
