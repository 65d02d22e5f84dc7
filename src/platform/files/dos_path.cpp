// Resolving DOS-style names against the host file system.
#include "platform/files/dos_path.hpp"

#include <algorithm>
#include <cerrno>
#include <vector>

#include "platform/files/file_system.hpp"
#include "platform/base/platform_error.hpp"

namespace dezidu {

namespace {

char lower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

std::vector<std::string> partsOf(std::string_view name) {
    std::vector<std::string> parts;
    std::string part;
    for (char c : name) {
        if (c == '\\' || c == '/') {
            parts.push_back(std::move(part));
            part.clear();
        } else {
            part += c;
        }
    }
    parts.push_back(std::move(part));
    return parts;
}

// The folder's names, sorted; none, with errno set, when it cannot be listed.
std::optional<std::vector<std::string>> sortedNames(FileSystem& fs, const std::string& folder) {
    auto names = fs.list(folder.empty() ? "." : folder);
    if (names) std::sort(names->begin(), names->end());
    return names;
}

// The spelling of `part` that exists in `folder`: the exact one first, else one that differs
// only in case (the first in sorted order), else none. A folder that is there but cannot be
// listed fails: taking the name as given would make a second file beside the one meant.
std::optional<std::string> existingSpelling(FileSystem& fs, const std::string& folder, const std::string& part,
                                            FolderListings* listings) {
    FileStatus st;
    if (listings ? listings->isThere(joinPath(folder, part)) : fs.linkStatus(joinPath(folder, part), st) == 0) return part;
    std::optional<std::vector<std::string>> own;
    const std::optional<std::vector<std::string>>* names = &own;
    int error = 0;
    if (listings) {
        const auto& listing = listings->of(folder);
        names = &listing.names;
        error = listing.error;
    } else {
        own = sortedNames(fs, folder);
        error = own ? 0 : errno;
    }
    if (!*names) {
        if (error == ENOENT || error == ENOTDIR) return std::nullopt;
        throwSystemError(error, "look for " + joinPath(folder, part));
    }
    for (const auto& name : **names)
        if (sameNameIgnoringCase(name, part)) return name;
    return std::nullopt;
}

}  // namespace

bool sameNameIgnoringCase(std::string_view a, std::string_view b) {
    return a.size() == b.size() &&
           std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) { return lower(x) == lower(y); });
}

const FolderListings::Listing& FolderListings::of(const std::string& folder) {
    auto found = listed_.find(folder);
    if (found != listed_.end()) return found->second;
    Listing listing;
    listing.names = sortedNames(fs_, folder);
    if (!listing.names) listing.error = errno;
    return listed_.emplace(folder, std::move(listing)).first->second;
}

const std::string& FolderListings::currentDirectory() {
    if (!currentDirectory_) currentDirectory_ = fs_.currentDirectory();
    return *currentDirectory_;
}

bool FolderListings::isThere(const std::string& path) {
    auto found = there_.find(path);
    if (found != there_.end()) return found->second;
    FileStatus st;
    return there_.emplace(path, fs_.linkStatus(path, st) == 0).first->second;
}

HostPath hostPathFor(FileSystem& fs, std::string_view dosName, FolderListings* listings) {
    auto end = dosName.find_last_not_of(' ');
    dosName = end == std::string_view::npos ? std::string_view{} : dosName.substr(0, end + 1);
    if (dosName.size() >= 2 && dosName[1] == ':' &&
        ((dosName[0] >= 'A' && dosName[0] <= 'Z') || (dosName[0] >= 'a' && dosName[0] <= 'z')))
        dosName.remove_prefix(2);

    auto parts = partsOf(dosName);
    HostPath result;
    std::string folder;
    std::size_t first = 0;
    if (parts.size() > 1 && parts[0].empty()) {
        folder = "/";
        first = 1;
    }
    for (std::size_t i = first; i < parts.size(); ++i) {
        const auto& part = parts[i];
        bool last = i + 1 == parts.size();
        if (part.empty() && !last) continue;  // doubled separators
        std::string spelled = part;
        if (part != "." && part != ".." && !part.empty()) {
            auto existing = existingSpelling(fs, folder, part, listings);
            if (existing) spelled = *existing;
            else if (!last) result.folderExists = false;
        }
        folder = joinPath(folder, spelled);
    }
    result.path = folder;
    return result;
}

std::string joinPath(const std::string& folder, const std::string& name) {
    if (folder.empty()) return name;
    if (folder == "/") return "/" + name;
    return folder + "/" + name;
}

std::string folderOf(const std::string& hostPath) {
    auto slash = hostPath.rfind('/');
    if (slash == std::string::npos) return "";
    if (slash == 0) return "/";
    return hostPath.substr(0, slash);
}

std::string lastPartOf(const std::string& hostPath) {
    auto slash = hostPath.rfind('/');
    return slash == std::string::npos ? hostPath : hostPath.substr(slash + 1);
}

}  // namespace dezidu
