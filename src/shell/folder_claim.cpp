#include "shell/folder_claim.hpp"

#include "platform/files/file_system.hpp"

namespace dezidu {

FolderClaim::FolderClaim(FileSystem& fs) {
    OpenFolder mark(fs, ".", "open the current folder");
    // Looking for another's mark and making one's own are one step under the folder's lock (the
    // one publications take, held only for this moment), so two runs starting at once cannot both
    // miss each other.
    OpenFolder guard(fs, ".", "lock the current folder");
    guard.lock(true, "lock the current folder");
    std::int64_t other = mark.otherMark(0, kLockHolderMarks, "look for another run in the current folder");
    if (other > 0) {
        holder_ = other;
        return;
    }
    mark.mark(fs.processId(), "mark the current folder");
    mark_.emplace(std::move(mark));
}

}  // namespace dezidu
