#include "shell/folder_claim.hpp"

#include <cerrno>

#include "platform/files/file_system.hpp"
#include "platform/base/platform_error.hpp"

namespace dezidu {

FolderClaim::FolderClaim(FileSystem& fs) : fs_(fs) {
    int mark = fs_.open(".", OpenFor::folder);
    if (mark < 0) throwSystemError(errno, "open the current folder");
    // Looking for another's mark and making one's own are one step under the folder's lock (the
    // one publications take, held only for this moment), so two runs starting at once cannot both
    // miss each other.
    int guard = fs_.open(".", OpenFor::folder);
    if (guard < 0 || fs_.lockFolder(guard, true) != 0) {
        int e = errno;
        if (guard >= 0) fs_.close(guard);
        fs_.close(mark);
        throwSystemError(e, "lock the current folder");
    }
    auto fail = [&](const char* what) {
        int e = errno;
        fs_.close(guard);
        fs_.close(mark);
        throwSystemError(e, what);
    };
    std::int64_t other = fs_.otherMark(mark);
    if (other < 0) fail("look for another run in the current folder");
    if (other > 0) {
        holder_ = other;
        fs_.close(guard);
        fs_.close(mark);
        return;
    }
    if (fs_.markFolder(mark, fs_.processId()) != 0) fail("mark the current folder");
    fs_.close(guard);
    fd_ = mark;
}

FolderClaim::~FolderClaim() {
    if (fd_ >= 0) fs_.close(fd_);
}

}  // namespace dezidu
