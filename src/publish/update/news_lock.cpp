#include "publish/update/news_lock.hpp"

#include <algorithm>
#include <cerrno>
#include <thread>

#include "platform/files/file_system.hpp"
#include "platform/base/platform_error.hpp"

namespace dezidu {

namespace {
// How often a wait with a limit looks again.
constexpr auto kLockPoll = std::chrono::milliseconds(20);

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
    releaseAll();
    for (const auto& folder : folders) paths_.push_back(folder);
    lockAll();
}

void NewsLock::releaseAll() {
    for (auto& folder : held_) fs_.close(folder.fd);
    held_.clear();
}

void NewsLock::lockAll() {
    std::vector<Held> opened;
    auto closeOpened = [&] {
        for (auto& folder : opened) fs_.close(folder.fd);
    };
    for (const auto& path : paths_) {
        int fd = fs_.open(shown(path), OpenFor::folder);
        if (fd < 0) {
            int e = errno;
            closeOpened();
            throwSystemError(e, "open the folder " + shown(path));
        }
        FileStatus st;
        if (fs_.status(shown(path), st) != 0) {
            int e = errno;
            fs_.close(fd);
            closeOpened();
            throwSystemError(e, "look at the folder " + shown(path));
        }
        bool twice = std::any_of(opened.begin(), opened.end(),
                                 [&](const Held& h) { return h.device == st.device && h.inode == st.inode; });
        if (twice) {
            fs_.close(fd);
            continue;
        }
        opened.push_back({path, st.device, st.inode, fd});
    }
    // By device and inode: the same order whatever names the folders were given.
    std::sort(opened.begin(), opened.end(), [](const Held& a, const Held& b) {
        return a.device != b.device ? a.device < b.device : a.inode < b.inode;
    });
    held_ = std::move(opened);
    try {
        for (auto& folder : held_) {
            if (lockOne(folder)) continue;
            releaseAll();
            return;
        }
    } catch (...) {
        releaseAll();
        throw;
    }
}

bool NewsLock::lockOne(Held& folder) {
    if (fs_.lockFolder(folder.fd, false) == 0) return true;
    if (errno != EWOULDBLOCK) throwSystemError(errno, "lock the folder " + shown(folder.path));
    if (waiting_.skipWhenBusy) return false;
    if (!told_ && waiting_.onWaiting) waiting_.onWaiting();
    told_ = true;
    if (!waiting_.limit) {
        if (fs_.lockFolder(folder.fd, true) != 0) throwSystemError(errno, "lock the folder " + shown(folder.path));
        return true;
    }
    for (;;) {
        auto waited = std::chrono::steady_clock::now() - start_;
        if (waited >= *waiting_.limit)
            throw PlatformError(err::permissionDenied,
                                "another publication of " + waiting_.newsFile + " has held the news files for " +
                                    std::to_string(std::chrono::duration_cast<std::chrono::seconds>(waited).count()) + " s");
        std::this_thread::sleep_for(kLockPoll);
        if (fs_.lockFolder(folder.fd, false) == 0) return true;
        if (errno != EWOULDBLOCK) throwSystemError(errno, "lock the folder " + shown(folder.path));
    }
}

}  // namespace dezidu
