// The lock that keeps two updates of the same news files apart: the exclusive lock of each folder
// that holds one of them, taken through a descriptor opened on the folder. A folder stays what it
// is while the news files in it are replaced, the lock goes with the process that holds it (a
// killed one included), and it leaves no file of its own behind.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/files/open_folder.hpp"

namespace dezidu {

class FileSystem;

// Told once an update has waited a second for another: the process id of the one that holds the
// news files, 0 when that cannot be known (a reader holds them, or a run too old to tell).
using WaitingNotice = std::function<void(std::int64_t holder)>;

// How an update waits for another one.
struct LockWaiting {
    std::optional<std::chrono::seconds> limit;  // none: as long as it takes
    WaitingNotice onWaiting;                   // told once, when a wait goes on past a second
    std::string newsFile;                      // named when the limit runs out
    bool skipWhenBusy = false;                 // take nothing when another holds a folder
    // A reader's lock: shared with other readers, kept apart from updates only.
    bool shared = false;
};

class NewsLock {
public:
    // Locks the folders (host paths, "" the current one), in one order that every update uses, so
    // that two updates never each hold what the other waits for. Waits as `waiting` says; when its
    // limit runs out, throws PlatformError. An exclusive lock marks each folder with this
    // process's id, so that one waiting for it can say whom it waits for.
    NewsLock(FileSystem& fs, const std::vector<std::string>& folders, LockWaiting waiting);
    ~NewsLock();  // releases them

    NewsLock(const NewsLock&) = delete;
    NewsLock& operator=(const NewsLock&) = delete;

    // False when `skipWhenBusy` found a folder held by another.
    bool acquired() const { return !held_.empty() || paths_.empty(); }
    // True when `folder` is one of the locked folders.
    bool holds(const std::string& folder) const;
    // Adds `folders` to the lock: all are released and taken again in order.
    void extend(const std::vector<std::string>& folders);
    const std::vector<std::string>& folders() const { return paths_; }

private:
    struct Held {
        std::string path;
        std::uint64_t device, inode;
        OpenFolder folder;
    };
    void lockAll();
    void releaseAll();
    bool lockOne(Held& folder);  // false: busy, and told to skip
    bool take(Held& folder, bool wait, const std::string& what);  // false: busy
    std::int64_t holderOf(Held& folder);

    FileSystem& fs_;
    LockWaiting waiting_;
    std::vector<std::string> paths_;
    std::vector<Held> held_;
    bool told_ = false;
    std::chrono::steady_clock::time_point start_;
};

}  // namespace dezidu
