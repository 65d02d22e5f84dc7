/*
 * Locks a set of folders so that publications touching the same news files take turns. The
 * constructor and extend both go through lockAll, which opens each folder once, sorts them into a
 * common order and locks them one by one. The outcome is all or nothing: a busy folder that is to
 * be skipped, or an error, drops the locks already taken. The start time and the told flag belong
 * to the object, so one limit and one notice cover every folder and any later extend.
 */
#include "publish/update/news_lock.hpp"

#include <algorithm>
#include <thread>

#include "platform/files/file_steps.hpp"
#include "platform/files/file_system.hpp"
#include "platform/base/platform_error.hpp"

namespace dezidu {

namespace {
// How often a wait looks again, and how long it waits before it says so.
constexpr auto kLockPoll = std::chrono::milliseconds(20);
constexpr auto kToldAfter = std::chrono::seconds(1);

std::string shown(const std::string& folder) { return folder.empty() ? "." : folder; }
}  // namespace

NewsLock::NewsLock(FileSystem& fs, const std::vector<std::string>& folders, LockWaiting waiting)
    : fs_(fs), waiting_(std::move(waiting)), start_(std::chrono::steady_clock::now()) {
    extend(folders);
}

NewsLock::~NewsLock() { releaseAll(); }

bool NewsLock::holds(const std::string& folder) const {
    FileStatus st;
    if (fs_.status(shown(folder), st) != 0) return false;
    return std::any_of(held_.begin(), held_.end(),
                       [&](const Held& h) { return h.device == st.device && h.inode == st.inode; });
}

void NewsLock::extend(const std::vector<std::string>& folders) {
    // Keeping the old locks while adding a folder that sorts before them would break the common
    // order. Others may get in between, so what was read under the old lock must be read again, as
    // finishInterruptedUpdates does by starting over.
    releaseAll();
    for (const auto& folder : folders) paths_.push_back(folder);
    lockAll();
}

void NewsLock::releaseAll() { held_.clear(); }

void NewsLock::lockAll() {
    std::vector<Held> opened;
    for (const auto& path : paths_) {
        // A folder named again the same way is the one opened already.
        if (std::any_of(opened.begin(), opened.end(), [&](const Held& h) { return h.path == path; })) continue;
        OpenFolder folder(fs_, shown(path), "open the folder " + shown(path));
        auto st = statusOf(fs_, shown(path), "look at the folder " + shown(path));
        // "" and "." differ as text but open the same folder, so the second is dropped here by
        // device and inode.
        bool twice = std::any_of(opened.begin(), opened.end(),
                                 [&](const Held& h) { return h.device == st.device && h.inode == st.inode; });
        if (!twice) opened.push_back({path, st.device, st.inode, std::move(folder)});
    }
    // By device and inode: the same order whatever names the folders were given.
    std::sort(opened.begin(), opened.end(), [](const Held& a, const Held& b) {
        // Folders (2,5), (1,90) and (1,7) are locked as (1,7), (1,90), (2,5).
        return a.device != b.device ? a.device < b.device : a.inode < b.inode;
    });
    held_ = std::move(opened);
    try {
        for (auto& folder : held_) {
            if (lockOne(folder)) continue;
            // With held_ empty and paths_ not, acquired() answers false.
            releaseAll();
            return;
        }
    } catch (...) {
        // held_ already lists folders not yet locked, which holds() would otherwise report as
        // locked.
        releaseAll();
        throw;
    }
}

bool NewsLock::lockOne(Held& held) {
    auto what = "lock the folder " + shown(held.path);
    if (take(held, false, what)) return true;
    if (waiting_.skipWhenBusy) return false;
    for (;;) {
        auto waited = std::chrono::steady_clock::now() - start_;
        // Checked before the notice, so a limit of one second or less throws without one.
        if (waiting_.limit && waited >= *waiting_.limit)
            throw PlatformError(err::permissionDenied,
                                "another publication of " + waiting_.newsFile + " has held the news files for " +
                                    std::to_string(std::chrono::duration_cast<std::chrono::seconds>(waited).count()) + " s");
        // Said of a wait that goes on past its first second.
        if (!told_ && waited >= kToldAfter) {
            told_ = true;
            if (waiting_.onWaiting) waiting_.onWaiting(holderOf(held));
            // Without a limit nothing is left to time, so the polling ends in one blocking call.
            if (!waiting_.limit) return take(held, true, what);
        }
        std::this_thread::sleep_for(kLockPoll);
        if (take(held, false, what)) return true;
    }
}

bool NewsLock::take(Held& held, bool wait, const std::string& what) {
    // Readers leave no mark, so one waiting for them is told 0.
    if (waiting_.shared) return held.folder.lockShared(wait, what);
    if (!held.folder.lock(wait, what)) return false;
    // Only to tell one that waits whom it waits for: a mark that cannot be made costs nothing else.
    try {
        held.folder.mark(kLockHolderMarks + fs_.processId(), what);
    } catch (const PlatformError&) {
    }
    return true;
}

std::int64_t NewsLock::holderOf(Held& held) {
    try {
        auto mark = held.folder.otherMark(kLockHolderMarks, 0, "look for the holder of " + shown(held.path));
        // Process 4321 marks kLockHolderMarks + 4321, and the subtraction gives 4321 back.
        return mark > 0 ? mark - kLockHolderMarks : 0;
    } catch (const PlatformError&) {
        return 0;
    }
}

}  // namespace dezidu
