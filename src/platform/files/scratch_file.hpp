// A private temporary file without a name, for bytes a run puts aside and reads back in order:
// it goes with its owner, or with the process however it ends.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace dezidu {

// A new file of this user alone, open for reading and writing, in the temporary folder ($TMPDIR,
// else /tmp): made without a name where the file system can, else named and unlinked at once.
// Throws PlatformError ("make a temporary file in /tmp") when it cannot be made.
int openNamelessFile();

class ScratchFile {
public:
    // `purpose` names what it holds in messages ("keep <purpose> in a temporary file").
    explicit ScratchFile(std::string purpose);
    ~ScratchFile();
    ScratchFile(const ScratchFile&) = delete;
    ScratchFile& operator=(const ScratchFile&) = delete;

    // Adds `bytes` at the end.
    void append(std::string_view bytes);
    // Up to `count` bytes from `offset` on into `buffer`; 0 at the end.
    std::size_t readAt(std::size_t offset, char* buffer, std::size_t count);
    std::size_t size() const { return size_; }

private:
    std::string purpose_;
    int fd_;
    std::size_t size_ = 0;
};

}  // namespace dezidu
