// The steps on paths that the layers above take, each throwing PlatformError with the system's
// error and the words given for the step when it fails ("delete /srv/bbs/.dezidu-publication").
// What the steps let pass is said with each: a missing file, a rename across file systems.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "platform/files/file_system.hpp"

namespace dezidu {

// The status of what is at `path`, its link not followed; none when nothing is there. Failing
// to look is an error, never a "none": "look at <path>".
std::optional<FileStatus> linkStatusIfThere(FileSystem& fs, const std::string& path);

// As linkStatusIfThere, but none also when a part of `path` before its last is not a folder.
std::optional<FileStatus> linkStatusIfReachable(FileSystem& fs, const std::string& path);

// The status of what is at `path`, its link not followed: "look at <path>".
FileStatus linkStatusOf(FileSystem& fs, const std::string& path);

// The status of the file `path` ends at, links followed; none when nothing is there. Failing,
// throws `what`.
std::optional<FileStatus> statusIfThere(FileSystem& fs, const std::string& path, const std::string& what);

// True only when the system says that nothing is at `path` (links followed); a path that cannot
// be looked at for another reason is left to the step that uses it, which reports it.
bool nothingAt(FileSystem& fs, const std::string& path);

// The status of the file `path` ends at; failing (nothing there too), throws `what`.
FileStatus statusOf(FileSystem& fs, const std::string& path, const std::string& what);

// Removes what is at `path`, when something is: "delete <path>".
void removeIfThere(FileSystem& fs, const std::string& path);

// Renames `from` to `to`; failing, throws `what`.
void renameOrFail(FileSystem& fs, const std::string& from, const std::string& to, const std::string& what);

// As renameOrFail, but false when `to` lies on another file system than `from`.
bool renameOnOneDisk(FileSystem& fs, const std::string& from, const std::string& to, const std::string& what);

// Renames `from` to `to` unless something is at `to` already (then false); nothing is ever
// overwritten. Failing otherwise, throws `what`.
bool renameIfFree(FileSystem& fs, const std::string& from, const std::string& to, const std::string& what);

// Syncs the folder's names: "write to disk the folder <folder>".
void syncFolder(FileSystem& fs, const std::string& folder);

// Writes all of `bytes` to `fd`, a descriptor another owns (as AtomicReplacement's); a write that
// takes none is a full disk. Failing, throws "<step> <shown>".
void writeAllTo(FileSystem& fs, int fd, std::string_view bytes, const std::string& shown, std::string_view step = "write");

// Throws `what` unless this process may write `path` (a file, or a folder to make files in).
void checkMayWrite(FileSystem& fs, const std::string& path, const std::string& what);

}  // namespace dezidu
