// One run of Dezidu in a folder at a time: two would share dezidu.tmp, dezidu.asc and dezidu.ans.
// A run marks its folder through a descriptor opened on it, at the place of its process id; a run
// that finds another's mark there is refused, and the mark says whose it is. The mark goes with
// the process, however it ends, and leaves no file behind.
#pragma once

#include <cstdint>
#include <optional>

#include "platform/files/open_folder.hpp"

namespace dezidu {

class FileSystem;

class FolderClaim {
public:
    // Claims the current folder, unless another run holds it. Throws PlatformError when the
    // folder cannot be looked at.
    explicit FolderClaim(FileSystem& fs);

    FolderClaim(const FolderClaim&) = delete;
    FolderClaim& operator=(const FolderClaim&) = delete;

    bool held() const { return mark_.has_value(); }
    // The process id of the run that holds the folder, when this one does not.
    std::int64_t holder() const { return holder_; }

private:
    std::optional<OpenFolder> mark_;  // the folder, marked by this run
    std::int64_t holder_ = 0;
};

}  // namespace dezidu
