/*
 * Decides from link status, owner and folder permissions whether a file or link found on disk may
 * be acted on, and turns each refusal into an error that names the owner. Removal runs through
 * isOwnFile first, so a refusal there throws before anything is deleted. The link check stands
 * apart: its caller passes in the link's status, and it looks up only the folder. No state is kept
 * between calls.
 */
#include "platform/files/file_trust.hpp"

#include <cerrno>
#include <cstring>

#include "platform/files/dos_path.hpp"
#include "platform/files/file_system.hpp"

namespace dezidu {

namespace {
constexpr unsigned kRoot = 0;
constexpr unsigned kSticky = 01000;
constexpr unsigned kOthersWrite = 0002;
}  // namespace

std::string ownerShown(FileSystem& fs, unsigned owner) {
    auto name = fs.userName(owner);
    auto id = "uid " + std::to_string(owner);
    return name.empty() ? id : name + " (" + id + ")";
}

PlatformError notActedOn(FileSystem& fs, const std::string& path, unsigned owner, const std::string& why) {
    return PlatformError(err::permissionDenied,
                         path + " (owner " + ownerShown(fs, owner) + ") is not a file Dezidu left for " +
                             ownerShown(fs, fs.userId()) + ": " + why +
                             "; nothing was changed: look at it and remove it, or let its owner finish with it");
}

PlatformError leftoverNotRemoved(FileSystem& fs, const std::string& path, unsigned owner, int errnoValue) {
    return PlatformError(err::permissionDenied,
                         path + " (owner " + ownerShown(fs, owner) + ") is left from an earlier run and " +
                             ownerShown(fs, fs.userId()) + " may not remove it (" + std::strerror(errnoValue) +
                             "); nothing was changed: remove it as its owner or as root");
}

void removeOwnFile(FileSystem& fs, const std::string& path) {
    // ENOENT counts as success: the file may vanish between the look and the removal, and gone is
    // what was wanted.
    if (!isOwnFile(fs, path) || fs.remove(path) == 0 || errno == ENOENT) return;
    // Saved at once, since the linkStatus call below may overwrite errno.
    int e = errno;
    FileStatus st;
    // The second look only fetches the owner for the message; if it fails, the plain system error
    // is thrown instead.
    if ((e == EACCES || e == EPERM || e == EROFS) && fs.linkStatus(path, st) == 0) throw leftoverNotRemoved(fs, path, st.owner, e);
    throwSystemError(e, "delete " + path);
}

bool isOwnFile(FileSystem& fs, const std::string& path) {
    FileStatus st;
    // linkStatus, not status, which would follow a link and report its target's type and owner.
    if (fs.linkStatus(path, st) != 0) {
        if (errno == ENOENT) return false;
        throwSystemError(errno, "look at " + path);
    }
    if (st.isSymlink) throw notActedOn(fs, path, st.owner, "it is a link");
    if (!st.isRegular) throw notActedOn(fs, path, st.owner, "it is not a regular file");
    if (st.owner != fs.userId() && st.owner != kRoot) throw notActedOn(fs, path, st.owner, "another user owns it");
    return true;
}

void checkLinkMayBeFollowed(FileSystem& fs, const std::string& link, const FileStatus& linkStatus) {
    auto folder = folderOf(link);
    FileStatus st;
    if (fs.status(folder.empty() ? "." : folder, st) != 0) throwSystemError(errno, "look at the folder of " + link);
    // Both bits are needed: 01777 counts as shared, 0755 or 0777 does not, and there any link
    // passes.
    bool shared = (st.permissions & kSticky) && (st.permissions & kOthersWrite);
    if (!shared || linkStatus.owner == fs.userId() || linkStatus.owner == st.owner) return;
    throw PlatformError(err::badFileName,
                        "the link " + link + " (owner " + ownerShown(fs, linkStatus.owner) +
                            ") lies in a sticky folder that every user may write, and neither this user nor the "
                            "folder's owner made it: it is not followed, as the system itself would not; make the "
                            "news file a regular file, or a link that its folder's owner made");
}

}  // namespace dezidu
