// A news file opened for reading, or found missing: a board where nothing was posted yet has no
// news files, and a missing file reads as one without bulletins. A news path that names a folder,
// a device, a FIFO or a socket is refused (error 64), and no read waits for one.
#pragma once

#include <memory>
#include <optional>
#include <string>

#include "platform/files/file_reader.hpp"

namespace dezidu {

class FileSystem;

// Opens the news file at `hostPath` (`shown` as messages name it) for reading; one that is
// missing or cannot be opened throws PlatformError, and so does one that is no regular file.
std::unique_ptr<FileReader> openNewsFile(FileSystem& fs, const std::string& hostPath, const std::string& shown);

class NewsSource {
public:
    // `hostPath` as the operating system names it, `shown` as messages name it. A file that is
    // there but cannot be opened throws PlatformError.
    NewsSource(FileSystem& fs, const std::string& hostPath, const std::string& shown);

    bool missing() const { return !file_; }
    ByteSource& bytes() { return file_ ? static_cast<ByteSource&>(*file_) : nothing_; }
    FileReader& file() { return *file_; }  // only when not missing
    // The file open, for the caller to close; none is read through this source any more.
    std::unique_ptr<FileReader> takeFile() { return std::move(file_); }

private:
    std::unique_ptr<FileReader> file_;
    MemoryBytes nothing_{""};
};

}  // namespace dezidu
