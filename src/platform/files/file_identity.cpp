/*
 * Turns a DOS name into one absolute host path and tells whether two names stand for the same
 * file. A name goes through the host path lookup, is made absolute, has its links followed and is
 * made absolute again; the device and inode are then added when the status call succeeds. Two
 * existing files are compared by those numbers, two missing ones by folder and last part. Folder
 * listings, when given, go along to the lookup and also supply the current directory.
 */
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
    // Works on the text alone, without asking the file system. A ".." at the root has nothing to
    // drop and is ignored, so "/../a" gives "/a"; doubled and trailing slashes vanish as empty
    // parts.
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
        // After the last part this lands one past the size, which ends the loop.
        at = slash + 1;
    }
    std::string result;
    for (const auto& part : parts) result += "/" + part;
    return result.empty() ? "/" : result;
}

std::string absolute(FileSystem& fs, const std::string& hostPath, FolderListings* listings) {
    if (!hostPath.empty() && hostPath[0] == '/') return withoutDotParts(hostPath);
    return withoutDotParts(joinPath(listings ? listings->currentDirectory() : fs.currentDirectory(), hostPath));
}

}  // namespace

std::string resolvedFile(Files& files, std::string_view name, FolderListings* listings) {
    auto& fs = files.fileSystem();
    auto path = absolute(fs, hostPathFor(fs, name, listings).path, listings);
    // Made absolute a second time so that a relative path or dot parts in what followLinks gives
    // do not reach the caller.
    return absolute(fs, followLinks(fs, path), listings);
}

FileIdentity identityOf(Files& files, std::string_view name, FolderListings* listings) {
    FileIdentity identity;
    identity.file = resolvedFile(files, name, listings);
    FileStatus st;
    // Any failure to get the status counts as not existing, and device and inode then stay 0.
    identity.exists = files.fileSystem().status(identity.file, st) == 0;
    if (identity.exists) {
        identity.device = st.device;
        identity.inode = st.inode;
    }
    return identity;
}

bool sameFile(FileSystem& fs, const FileIdentity& a, const FileIdentity& b) {
    // An inode number is unique only within its device, so both must agree.
    if (a.exists && b.exists) return a.device == b.device && a.inode == b.inode;
    if (a.exists != b.exists) return false;
    // Neither exists yet: one name in one folder, whatever names the folder goes by.
    if (!sameNameIgnoringCase(lastPartOf(a.file), lastPartOf(b.file))) return false;
    // The folders are compared by device and inode, so "/a/NEW.TXT" and "/b/new.txt" are one file
    // when /a and /b lead to the same folder.
    auto firstFolder = folderOf(a.file), secondFolder = folderOf(b.file);
    FileStatus one, other;
    if (fs.status(firstFolder.empty() ? "/" : firstFolder, one) == 0 &&
        fs.status(secondFolder.empty() ? "/" : secondFolder, other) == 0)
        return one.device == other.device && one.inode == other.inode;
    // Reached when the status of either folder cannot be had; only the spelling of the whole paths
    // is left to compare.
    return sameNameIgnoringCase(a.file, b.file);
}

bool sameFile(Files& files, std::string_view a, std::string_view b, FolderListings* listings) {
    auto first = identityOf(files, a, listings);
    auto second = identityOf(files, b, listings);
    return sameFile(files.fileSystem(), first, second);
}

}  // namespace dezidu
