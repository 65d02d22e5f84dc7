// A file of the file system open under a descriptor that closes itself when it goes. Each step
// that fails throws PlatformError naming the step and the file: "write /srv/bbs/.dezidu-ansi.new".
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "platform/files/file_system.hpp"

namespace dezidu {

class OwnedFile {
public:
    // Opens `path` for `how`; the file is `shown` in messages. Failing, throws "<step> <shown>".
    OwnedFile(FileSystem& fs, const std::string& path, OpenFor how, std::string shown, std::string_view step = "open");
    // As above, but none when nothing is at `path`.
    static std::optional<OwnedFile> openIfThere(FileSystem& fs, const std::string& path, OpenFor how, std::string shown);
    ~OwnedFile();  // closes it if it is still open; a failure then goes unreported

    OwnedFile(OwnedFile&& other) noexcept;
    OwnedFile(const OwnedFile&) = delete;
    OwnedFile& operator=(const OwnedFile&) = delete;
    OwnedFile& operator=(OwnedFile&&) = delete;

    int descriptor() const { return fd_; }
    const std::string& shown() const { return shown_; }

    // Up to `count` bytes; 0 at the end.
    std::size_t read(char* buffer, std::size_t count, std::string_view step = "read");
    // All of `bytes`; a write that takes none is a full disk.
    void writeAll(std::string_view bytes, std::string_view step = "write");
    void startWriteBack(std::int64_t offset, std::int64_t length, std::string_view step = "write");
    // Appends `length` bytes of `from`, from its byte `offset` on, inside the system where it can
    // (else read and written through a buffer). A file that ends before them fails as a read of it.
    void appendCopyOf(OwnedFile& from, std::int64_t offset, std::int64_t length);
    // Its status: the file open now, whatever its names.
    FileStatus status(std::string_view step = "look at");
    // The bytes from `offset` on, at most `count` of them (fewer only at its end).
    std::string readAt(std::int64_t offset, std::size_t count, std::string_view step = "read");
    void sync(std::string_view step = "write to disk");
    void close(std::string_view step = "close");
    // Takes the file's exclusive lock (as FileSystem::lockFolder takes a folder's), held until it
    // is closed; false, without waiting, when another holds it.
    bool tryLock(std::string_view step = "lock");
    // Throws "<step> <shown>" with the system's error when `result`, of a call on the descriptor
    // made elsewhere, is not 0.
    void check(int result, std::string_view step) const;

private:
    OwnedFile(FileSystem& fs, int fd, std::string shown) : fs_(fs), fd_(fd), shown_(std::move(shown)) {}
    [[noreturn]] void fail(std::string_view step) const;

    FileSystem& fs_;
    int fd_;
    std::string shown_;
};

// A file being made: removed when this goes, unless it was kept.
class FileUnderway {
public:
    FileUnderway(FileSystem& fs, std::string path) : fs_(fs), path_(std::move(path)) {}
    ~FileUnderway();

    FileUnderway(const FileUnderway&) = delete;
    FileUnderway& operator=(const FileUnderway&) = delete;

    void keep() { kept_ = true; }

private:
    FileSystem& fs_;
    std::string path_;
    bool kept_ = false;
};

}  // namespace dezidu
