// One-step replacement of a file through a temporary beside it.
#include "platform/files/atomic_file.hpp"

#include <cerrno>
#include <chrono>

#include "platform/files/dos_path.hpp"
#include "platform/files/file_system.hpp"
#include "platform/base/platform_error.hpp"
#include "platform/files/file_trust.hpp"

namespace dezidu {

namespace {

constexpr int kMostLinksFollowed = 40;

std::string temporaryNameFor(const std::string& target, unsigned attempt) {
    auto stamp = static_cast<unsigned long long>(
        std::chrono::steady_clock::now().time_since_epoch().count());
    std::string name(1, '.');
    name += lastPartOf(target);
    name += ".dezidu-";
    name += std::to_string((stamp + attempt * 7919u) % 1000000007u);
    return joinPath(folderOf(target), name);
}

}  // namespace

std::string followLinks(FileSystem& fs, std::string hostPath) {
    for (int i = 0; i < kMostLinksFollowed; ++i) {
        FileStatus st;
        if (fs.linkStatus(hostPath, st) != 0 || !st.isSymlink) return hostPath;
        checkLinkMayBeFollowed(fs, hostPath, st);
        auto target = fs.linkTarget(hostPath);
        if (!target) return hostPath;
        bool absolute = !target->empty() && (*target)[0] == '/';
        hostPath = absolute ? *target : joinPath(folderOf(hostPath), *target);
    }
    throw PlatformError(err::pathFileAccess, "too many links: " + hostPath);
}

int giveAccessOf(FileSystem& fs, int fd, const std::string& hostTarget) {
    FileStatus old;
    if (fs.status(hostTarget, old) != 0) {
        if (errno != ENOENT) return -1;
        return fs.setPermissions(fd, fs.newFilePermissions());
    }
    // Only root may give a file away (others may still pass it to a group of their own); where
    // that is not allowed the new file stays as this process made it.
    if (fs.setOwner(fd, old.owner, old.group) != 0 && errno != EPERM) return -1;
    return fs.setPermissions(fd, old.permissions & 0777);
}

AtomicReplacement::AtomicReplacement(FileSystem& fs, std::string hostTarget)
    : fs_(fs), target_(followLinks(fs, std::move(hostTarget))) {
    // An old file that may not be written is not replaced either: opening it for appending
    // changes nothing in it and fails where writing it would.
    FileStatus old;
    if (fs_.status(target_, old) == 0) {
        int probe = fs_.open(target_, OpenFor::appending);
        if (probe < 0) throwSystemError(errno, "open " + target_);
        fs_.close(probe);
    }
    for (unsigned attempt = 0;; ++attempt) {
        temporary_ = temporaryNameFor(target_, attempt);
        fd_ = fs_.open(temporary_, OpenFor::newExclusive);
        if (fd_ >= 0) return;
        if (errno != EEXIST || attempt > 100) throwSystemError(errno, "create a temporary beside " + target_);
    }
}

AtomicReplacement::~AtomicReplacement() { discard(); }

void AtomicReplacement::discard() {
    if (done_) return;
    done_ = true;
    if (fd_ >= 0) fs_.close(fd_);
    fd_ = -1;
    fs_.remove(temporary_);
}

void AtomicReplacement::commit() {
    auto fail = [&](const std::string& step) {
        int saved = errno;
        discard();
        throwSystemError(saved, step + " " + target_);
    };
    if (giveAccessOf(fs_, fd_, target_) != 0) fail("give the owner and permissions of the old file to the new");
    if (fs_.sync(fd_) != 0) fail("write to disk the new");
    int fd = fd_;
    fd_ = -1;
    if (fs_.close(fd) != 0) fail("close the new");
    if (fs_.rename(temporary_, target_) != 0) fail("put in place");
    done_ = true;
    // The new name is in place; a failing folder sync only means it might not survive a crash.
    fs_.syncDirectory(folderOf(target_));
}

}  // namespace dezidu
