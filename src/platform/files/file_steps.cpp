/*
 * Wraps single file system calls so that a failure becomes an exception built from errno and a
 * text for the step. Each function first sorts out the errors it treats as an ordinary answer,
 * such as a missing file, and hands the rest to one shared helper. Nothing is kept between calls.
 */
#include "platform/files/file_steps.hpp"

#include <cerrno>

#include "platform/base/platform_error.hpp"

namespace dezidu {

namespace {

// Relies on errno as the failed call left it, so no other system call may come in between. Being
// noreturn, it can end functions that owe a result.
[[noreturn]] void failed(const std::string& what) {
    int e = errno;
    throwSystemError(e, what);
}

}  // namespace

std::optional<FileStatus> linkStatusIfThere(FileSystem& fs, const std::string& path) {
    FileStatus st;
    if (fs.linkStatus(path, st) == 0) return st;
    if (errno == ENOENT) return std::nullopt;
    failed("look at " + path);
}

std::optional<FileStatus> linkStatusIfReachable(FileSystem& fs, const std::string& path) {
    FileStatus st;
    if (fs.linkStatus(path, st) == 0) return st;
    // ENOTDIR is what "/a/b/c" gives when /a/b is a plain file.
    if (errno == ENOENT || errno == ENOTDIR) return std::nullopt;
    failed("look at " + path);
}

FileStatus linkStatusOf(FileSystem& fs, const std::string& path) {
    FileStatus st;
    if (fs.linkStatus(path, st) != 0) failed("look at " + path);
    return st;
}

std::optional<FileStatus> statusIfThere(FileSystem& fs, const std::string& path, const std::string& what) {
    FileStatus st;
    if (fs.status(path, st) == 0) return st;
    if (errno == ENOENT) return std::nullopt;
    failed(what);
}

bool nothingAt(FileSystem& fs, const std::string& path) {
    FileStatus st;
    // The order matters: errno says something about this call only once it has failed.
    return fs.status(path, st) != 0 && errno == ENOENT;
}

FileStatus statusOf(FileSystem& fs, const std::string& path, const std::string& what) {
    FileStatus st;
    if (fs.status(path, st) != 0) failed(what);
    return st;
}

void removeIfThere(FileSystem& fs, const std::string& path) {
    // Something already gone counts as removed, so the step can be repeated.
    if (fs.remove(path) != 0 && errno != ENOENT) failed("delete " + path);
}

void renameOrFail(FileSystem& fs, const std::string& from, const std::string& to, const std::string& what) {
    if (fs.rename(from, to) != 0) failed(what);
}

bool renameOnOneDisk(FileSystem& fs, const std::string& from, const std::string& to, const std::string& what) {
    if (fs.rename(from, to) == 0) return true;
    // A rename cannot cross file systems. On false nothing has been moved, and getting the bytes
    // across is left to the caller.
    if (errno == EXDEV) return false;
    failed(what);
}

bool renameIfFree(FileSystem& fs, const std::string& from, const std::string& to, const std::string& what) {
    if (fs.renameNoReplace(from, to) == 0) return true;
    if (errno == EEXIST) return false;
    failed(what);
}

void syncFolder(FileSystem& fs, const std::string& folder) {
    // A new or renamed entry is sure to outlast a crash only once its folder is synced, not just
    // the file.
    if (fs.syncDirectory(folder) != 0) failed("write to disk the folder " + folder);
}

void writeAllTo(FileSystem& fs, int fd, std::string_view bytes, const std::string& shown, std::string_view step) {
    // One write may take only part: if 6 of 10 bytes go out, the next round offers the remaining
    // 4. Empty input makes no call at all.
    while (!bytes.empty()) {
        long written = fs.write(fd, bytes.data(), bytes.size());
        if (written < 0) failed(std::string(step) + " " + shown);
        // A write of 0 sets no errno, so the error is named here; going round again could loop for
        // ever.
        if (written == 0) throwSystemError(ENOSPC, std::string(step) + " " + shown);
        bytes.remove_prefix(static_cast<std::size_t>(written));
    }
}

void checkMayWrite(FileSystem& fs, const std::string& path, const std::string& what) {
    if (fs.checkWritable(path) != 0) failed(what);
}

}  // namespace dezidu
