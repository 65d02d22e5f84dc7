// Directory search by wildcard over the file-system seam.
#include "platform/files/directory_search.hpp"

#include <algorithm>
#include <cerrno>

#include "platform/files/dos_path.hpp"
#include "platform/files/file_system.hpp"
#include "platform/base/platform_error.hpp"

namespace dezidu {

namespace {
char lower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

bool sameChar(char p, char n) { return p == '?' || lower(p) == lower(n); }

// Matches left to right, remembering only the last star: when a later part fails, the star takes
// one more character and the match goes on from there. What an earlier star took never needs to
// change, so the time is at most the pattern's length times the name's, however many stars.
bool matchFrom(std::string_view p, std::string_view n) {
    std::size_t pi = 0, ni = 0;
    std::size_t star = std::string_view::npos, resume = 0;
    while (ni < n.size()) {
        if (pi < p.size() && p[pi] == '*') {
            star = pi++;
            resume = ni;
        } else if (pi < p.size() && sameChar(p[pi], n[ni])) {
            ++pi;
            ++ni;
        } else if (star != std::string_view::npos) {
            pi = star + 1;
            ni = ++resume;
        } else {
            return false;
        }
    }
    while (pi < p.size() && p[pi] == '*') ++pi;
    return pi == p.size();
}
}  // namespace

bool wildcardMatch(std::string_view pattern, std::string_view name) {
    if (pattern == "*.*") return true;
    return matchFrom(pattern, name);
}

int DirectorySearch::first(std::string_view names) {
    names_.clear();
    at_ = 0;
    auto resolved = hostPathFor(fs_, names);
    auto pattern = lastPartOf(resolved.path);
    folder_ = folderOf(resolved.path);
    if (!resolved.folderExists) return search::pathNotFound;
    if (pattern.empty()) return search::fileNotFound;

    // A folder or an entry that cannot be looked at is no proof that the file is missing: the
    // search fails, rather than let a caller create (and so empty) a file that is there.
    auto entries = fs_.list(folder_.empty() ? "." : folder_);
    if (!entries) {
        if (errno == ENOENT || errno == ENOTDIR) return search::pathNotFound;
        throwSystemError(errno, "search " + std::string(names));
    }
    std::sort(entries->begin(), entries->end());
    for (auto& entry : *entries) {
        if (!wildcardMatch(pattern, entry)) continue;
        FileStatus st;
        if (fs_.status(joinPath(folder_, entry), st) != 0) {
            // Gone since the listing, or a link that leads nowhere: not a file.
            if (errno == ENOENT || errno == ENOTDIR || errno == ELOOP) continue;
            throwSystemError(errno, "search " + std::string(names));
        }
        if (st.isRegular) names_.push_back(std::move(entry));
    }
    return names_.empty() ? search::fileNotFound : search::found;
}

int DirectorySearch::next() {
    if (at_ + 1 >= names_.size()) {
        at_ = names_.size();
        return search::noMoreFiles;
    }
    ++at_;
    return search::found;
}

std::string DirectorySearch::hostPath() const {
    return joinPath(folder_, name());
}

}  // namespace dezidu
