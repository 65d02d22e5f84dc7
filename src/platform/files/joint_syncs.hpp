// Syncs waited for together: the files of one step of an update are sent to the disk at once,
// then its folders, and the step waits for all of them. A journalling file system commits syncs
// that come together in one write of its journal, so a step costs about one sync, however many
// files it holds. Where the file system takes one call at a time (FileSystem::takesCallsAtOnce),
// they are made one after another, in the order given.
#pragma once

#include <string>
#include <vector>

namespace dezidu {

class FileSystem;

struct JointSync {
    int descriptor = -1;  // a file open for writing, or
    std::string folder;   // a folder, whose names are synced (when no descriptor is given)
    std::string shown;    // named when it fails: "write to disk <shown>"
};

// Adds the syncs of `folders`' names, each folder once, however often it is named.
void addFolderSyncs(std::vector<JointSync>& syncs, const std::vector<std::string>& folders);

// Syncs all of `syncs` and waits for them. When any fails, throws PlatformError for the first of
// them that failed (in the order given); the others have still been made.
void syncTogether(FileSystem& fs, const std::vector<JointSync>& syncs);

}  // namespace dezidu
