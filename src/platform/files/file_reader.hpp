// Bytes read piece by piece: from a file as the operating system names it, or from memory.
// A reader holds only the piece the caller asks for, whatever the size of the file.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/files/file_system.hpp"

namespace dezidu {

class FileSystem;
enum class OpenFor;

// Bytes that any thread may read from any offset, at once with other threads.
class BytesAnywhere {
public:
    virtual ~BytesAnywhere() = default;
    // Up to `count` bytes from `offset` on into `buffer`; 0 at the end. A failure throws
    // PlatformError.
    virtual std::size_t readAt(std::int64_t offset, char* buffer, std::size_t count) = 0;
    // How many there are by now.
    virtual std::int64_t size() = 0;
};

class ByteSource {
public:
    virtual ~ByteSource() = default;
    // Up to `count` bytes into `buffer`; 0 at the end. A failure throws PlatformError.
    virtual std::size_t read(char* buffer, std::size_t count) = 0;
    // The next read starts at `offset` from the start.
    virtual void seek(std::int64_t offset) = 0;
    // False where a read may give 0 before the end: a stream read without waiting, of which
    // nothing more has come yet.
    virtual bool ended() const { return true; }
    // The descriptor on which more of a stream that has not ended comes, for a wait to watch;
    // -1 for bytes that never keep a reader waiting.
    virtual int descriptorToWatch() const { return -1; }
    // The same bytes for a reading that splits them among threads, where they can be read so
    // (else null); such reads leave this source's own position alone.
    virtual BytesAnywhere* anywhere() { return nullptr; }
    // Whether a thread may read it while other threads read other sources.
    virtual bool takesReadsAtOnce() const { return false; }
};

// Bytes already in memory (which the caller keeps alive).
class MemoryBytes : public ByteSource, public BytesAnywhere {
public:
    explicit MemoryBytes(std::string_view bytes) : bytes_(bytes) {}
    std::size_t read(char* buffer, std::size_t count) override;
    void seek(std::int64_t offset) override;
    BytesAnywhere* anywhere() override { return this; }
    bool takesReadsAtOnce() const override { return true; }
    std::size_t readAt(std::int64_t offset, char* buffer, std::size_t count) override;
    std::int64_t size() override { return static_cast<std::int64_t>(bytes_.size()); }

private:
    std::string_view bytes_;
    std::size_t at_ = 0;
};

// Bytes the reader holds itself.
class HeldBytes : public ByteSource {
public:
    explicit HeldBytes(std::string bytes) : bytes_(std::move(bytes)), view_(bytes_) {}
    std::size_t read(char* buffer, std::size_t count) override { return view_.read(buffer, count); }
    void seek(std::int64_t offset) override { view_.seek(offset); }
    BytesAnywhere* anywhere() override { return view_.anywhere(); }
    bool takesReadsAtOnce() const override { return true; }

private:
    std::string bytes_;
    MemoryBytes view_;
};

// A file open for reading until the reader goes. A failure throws PlatformError naming the file
// ("open NEWS.ANS", "read NEWS.ANS"). It is read anywhere where its file system takes calls at
// once.
class FileReader : public ByteSource, public BytesAnywhere {
public:
    FileReader(FileSystem& fs, std::string hostPath);
    FileReader(FileSystem& fs, std::string hostPath, OpenFor how);
    ~FileReader() override;
    FileReader(const FileReader&) = delete;
    FileReader& operator=(const FileReader&) = delete;

    std::size_t read(char* buffer, std::size_t count) override;
    void seek(std::int64_t offset) override;
    BytesAnywhere* anywhere() override;
    bool takesReadsAtOnce() const override { return fs_.takesCallsAtOnce(); }
    std::size_t readAt(std::int64_t offset, char* buffer, std::size_t count) override;
    std::int64_t size() override { return status().size; }
    const std::string& path() const { return path_; }
    // The status of the file open: the very file read, whatever is at its path by now.
    FileStatus status();

private:
    FileSystem& fs_;
    std::string path_;
    int fd_ = -1;
};

}  // namespace dezidu
