// What post, remove, trim, edit and repair runs that were killed left in their private working folders: each
// such folder holds a copy of the news, and a post's the body it was given. The next of these
// commands sweeps them away: an update one had committed is finished, a body that was not
// published is kept as a rescue copy (and where is said on stderr), and the folder goes.
#pragma once

#include <ostream>

namespace dezidu {

class Files;
struct Settings;

// The prefixes of the working folders of post, remove, trim, edit and repair.
constexpr const char* kPostFolderPrefix = "dezidu-post";
constexpr const char* kRemoveFolderPrefix = "dezidu-remove";
constexpr const char* kTrimFolderPrefix = "dezidu-trim";
constexpr const char* kEditFolderPrefix = "dezidu-rewrite";
constexpr const char* kRepairFolderPrefix = "dezidu-repair";

// Sweeps the working folders this user's killed runs left, as above, telling `err` what it kept.
void reclaimLeftWorkingFolders(Files& files, const Settings& settings, std::ostream& err);

}  // namespace dezidu
