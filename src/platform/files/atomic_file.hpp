// Replacing a file in one step: the new content is written to a temporary beside it, made to
// reach the disk, and renamed over the old name, so that readers see the old file or the new one
// and never neither. A link is followed: its target is replaced and the link stays.
#pragma once

#include <string>

namespace dezidu {

class FileSystem;

class AtomicReplacement {
public:
    // Creates the temporary for `hostTarget` (a host path).
    AtomicReplacement(FileSystem& fs, std::string hostTarget);
    ~AtomicReplacement();  // a replacement that was not committed removes its temporary

    AtomicReplacement(const AtomicReplacement&) = delete;
    AtomicReplacement& operator=(const AtomicReplacement&) = delete;

    int fd() const { return fd_; }
    const std::string& target() const { return target_; }

    // Gives the temporary the old file's permissions, syncs it, closes it, renames it over the
    // target and syncs the folder. On failure the target is as it was and the temporary is gone.
    void commit();

private:
    void discard();

    FileSystem& fs_;
    std::string target_;
    std::string temporary_;
    int fd_ = -1;
    bool done_ = false;
};

// Gives the new file open as `fd` what the file it replaces at `hostTarget` has: its owner and
// group (where this process may set them: as root) and its permission bits, less set-user-id,
// set-group-id and sticky; a file that did not exist gets the permissions of a newly created
// file. Returns 0, or -1 with errno set.
int giveAccessOf(FileSystem& fs, int fd, const std::string& hostTarget);

// `hostPath` with its links followed to the file they end at. A link that another user planted in
// a sticky folder open to all is not followed: error 64 (see file_trust.hpp).
std::string followLinks(FileSystem& fs, std::string hostPath);

}  // namespace dezidu
