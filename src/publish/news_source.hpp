// A news file opened for reading, or found missing: a board where nothing was posted yet has no
// news files, and a missing file reads as one without bulletins.
#pragma once

#include <optional>
#include <string>

#include "platform/files/file_reader.hpp"

namespace dezidu {

class Files;

class NewsSource {
public:
    // A file that is there but cannot be opened throws PlatformError.
    NewsSource(Files& files, const std::string& path);

    bool missing() const { return !file_; }
    ByteSource& bytes() { return file_ ? static_cast<ByteSource&>(*file_) : nothing_; }
    FileReader& file() { return *file_; }  // only when not missing

private:
    std::optional<FileReader> file_;
    MemoryBytes nothing_{""};
};

}  // namespace dezidu
