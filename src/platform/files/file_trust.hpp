// Which files found in a folder others may write Dezidu acts on. A record, a working file or a
// leftover under one of Dezidu's fixed names is acted on only when Dezidu could have written it for
// this user: a regular file, not a link, owned by this user or by root. A link is followed as the
// kernel follows one in a shared folder: in a sticky folder that others may write, only a link
// owned by this user or by the folder's owner.
#pragma once

#include <string>

#include "platform/base/platform_error.hpp"

namespace dezidu {

class FileSystem;
struct FileStatus;

// "mallory (uid 1001)", or "uid 1001" for a user without a name.
std::string ownerShown(FileSystem& fs, unsigned owner);

// Error 70: the file at `path`, owned by `owner`, is not one Dezidu acts on, for the reason `why`;
// the line names the file, its owner and what to do.
PlatformError notActedOn(FileSystem& fs, const std::string& path, unsigned owner, const std::string& why);

// Error 70: the leftover at `path`, owned by `owner`, may not be removed by this user (the
// system's `errnoValue`); the line names the file, its owner and what to do.
PlatformError leftoverNotRemoved(FileSystem& fs, const std::string& path, unsigned owner, int errnoValue);

// Removes the file at `path` when it is one Dezidu acts on (see isOwnFile; nothing there is left
// so). One this user may not remove throws the error above; any other failure "delete <path>".
void removeOwnFile(FileSystem& fs, const std::string& path);

// False when nothing is at `path`; true when a file is there that Dezidu may act on. Throws the
// error above for anything else there (a link, a folder, a device, another user's file), and
// PlatformError when it cannot be looked at.
bool isOwnFile(FileSystem& fs, const std::string& path);

// Error 64 unless the link at `link` (its status `linkStatus`) may be followed: see above.
void checkLinkMayBeFollowed(FileSystem& fs, const std::string& link, const FileStatus& linkStatus);

}  // namespace dezidu
