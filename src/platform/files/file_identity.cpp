#include "platform/files/file_identity.hpp"

#include <vector>

#include "platform/files/atomic_file.hpp"
#include "platform/files/dos_path.hpp"
#include "platform/files/file_system.hpp"
#include "platform/files/files.hpp"

namespace dezidu {

namespace {

// "/a/./b/../c" -> "/a/c"; the path must be absolute.
std::string withoutDotParts(const std::string& path) {
    std::vector<std::string> parts;
    std::size_t at = 0;
    while (at <= path.size()) {
        auto slash = path.find('/', at);
        if (slash == std::string::npos) slash = path.size();
        std::string part = path.substr(at, slash - at);
        if (part == "..") {
            if (!parts.empty()) parts.pop_back();
        } else if (!part.empty() && part != ".") {
            parts.push_back(std::move(part));
        }
        at = slash + 1;
    }
    std::string result;
    for (const auto& part : parts) result += "/" + part;
    return result.empty() ? "/" : result;
}

std::string absolute(FileSystem& fs, const std::string& hostPath) {
    if (!hostPath.empty() && hostPath[0] == '/') return withoutDotParts(hostPath);
    return withoutDotParts(joinPath(fs.currentDirectory(), hostPath));
}

}  // namespace

std::string resolvedFile(Files& files, std::string_view name, FolderListings* listings) {
    auto& fs = files.fileSystem();
    auto path = absolute(fs, hostPathFor(fs, name, listings).path);
    return absolute(fs, followLinks(fs, path));
}

bool sameFile(Files& files, std::string_view a, std::string_view b, FolderListings* listings) {
    auto& fs = files.fileSystem();
    auto first = resolvedFile(files, a, listings), second = resolvedFile(files, b, listings);
    FileStatus one, other;
    bool firstExists = fs.status(first, one) == 0, secondExists = fs.status(second, other) == 0;
    if (firstExists && secondExists) return one.device == other.device && one.inode == other.inode;
    if (firstExists != secondExists) return false;
    // Neither exists yet: one name in one folder, whatever names the folder goes by.
    if (!sameNameIgnoringCase(lastPartOf(first), lastPartOf(second))) return false;
    auto firstFolder = folderOf(first), secondFolder = folderOf(second);
    if (fs.status(firstFolder.empty() ? "/" : firstFolder, one) == 0 &&
        fs.status(secondFolder.empty() ? "/" : secondFolder, other) == 0)
        return one.device == other.device && one.inode == other.inode;
    return sameNameIgnoringCase(first, second);
}

}  // namespace dezidu
