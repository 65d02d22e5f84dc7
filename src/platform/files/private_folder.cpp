#include "platform/files/private_folder.hpp"

#include <dirent.h>
#include <fcntl.h>
#include <stdlib.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <vector>

#include "platform/base/platform_error.hpp"

namespace dezidu {

namespace {

constexpr int kMostAttempts = 100;

std::string temporaryRoot() {
    const char* root = std::getenv("TMPDIR");
    return root && *root ? root : "/tmp";
}

// The names in `folder`, without . and ..
std::vector<std::string> entriesOf(const std::string& folder) {
    std::vector<std::string> names;
    DIR* dir = ::opendir(folder.c_str());
    if (!dir) return names;
    while (dirent* entry = ::readdir(dir)) {
        std::string name = entry->d_name;
        if (name != "." && name != "..") names.push_back(name);
    }
    ::closedir(dir);
    return names;
}

// True when the folder open as `fd` is still the one named `path` (a run reclaiming it may have
// removed it between its making and its holding).
bool stillThere(int fd, const std::string& path) {
    struct stat held {}, named {};
    return ::fstat(fd, &held) == 0 && ::lstat(path.c_str(), &named) == 0 && held.st_dev == named.st_dev &&
           held.st_ino == named.st_ino;
}

int flockRetrying(int fd, int how) {
    int result;
    do result = ::flock(fd, how);
    while (result < 0 && errno == EINTR);
    return result;
}

}  // namespace

PrivateFolder::PrivateFolder(const std::string& prefix) {
    for (int attempt = 0;; ++attempt) {
        std::string templ = temporaryRoot() + "/" + prefix + "-XXXXXX";
        if (!::mkdtemp(templ.data())) throwSystemError(errno, "make a temporary folder " + templ);
        int fd = ::open(templ.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        if (fd >= 0 && flockRetrying(fd, LOCK_SH) == 0 && stillThere(fd, templ)) {
            path_ = templ;
            held_ = fd;
            return;
        }
        int e = errno;
        if (fd >= 0) ::close(fd);
        ::rmdir(templ.c_str());
        if (attempt == kMostAttempts) throwSystemError(e == 0 ? EBUSY : e, "hold the temporary folder " + templ);
    }
}

// The folder holds only the files the program put in it.
PrivateFolder::~PrivateFolder() {
    // Most often the run has removed what it put there already.
    if (!kept_ && ::rmdir(path_.c_str()) != 0) {
        for (const auto& name : entriesOf(path_)) ::unlink((path_ + "/" + name).c_str());
        ::rmdir(path_.c_str());
    }
    if (held_ >= 0) ::close(held_);
}

namespace {

// True when `name` is `prefix`-XXXXXX for one of `prefixes`.
bool madeFor(const std::string& name, const std::vector<std::string>& prefixes) {
    for (const auto& prefix : prefixes)
        if (name.size() == prefix.size() + 7 && name.compare(0, prefix.size(), prefix) == 0 && name[prefix.size()] == '-')
            return true;
    return false;
}

}  // namespace

void reclaimLeftFolders(const std::vector<std::string>& prefixes,
                        const std::function<void(const std::string& folder)>& reclaim) {
    auto root = temporaryRoot();
    for (const auto& name : entriesOf(root)) {
        if (!madeFor(name, prefixes)) continue;
        auto path = root + "/" + name;
        int fd = ::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        if (fd < 0) continue;
        struct stat st {};
        bool ours = ::fstat(fd, &st) == 0 && st.st_uid == ::geteuid() && (st.st_mode & 077) == 0;
        // Held by a live run: it is that run's.
        if (!ours || flockRetrying(fd, LOCK_EX | LOCK_NB) != 0 || !stillThere(fd, path)) {
            ::close(fd);
            continue;
        }
        try {
            reclaim(path);
        } catch (...) {
            ::close(fd);
            throw;
        }
        ::rmdir(path.c_str());
        ::close(fd);
    }
}

}  // namespace dezidu
