// The bytes of an open file seen in place, mapped into memory for reading, so that they can be
// compared without being copied. Where the system cannot map the file, there are none, and the
// caller reads it instead.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace dezidu {

class MappedBytes {
public:
    // `length` bytes of the file open as `fd`, from `offset` on (a multiple of 64 KiB). A file
    // shorter than that shows what it holds.
    MappedBytes(int fd, std::int64_t offset, std::size_t length);
    ~MappedBytes();
    MappedBytes(const MappedBytes&) = delete;
    MappedBytes& operator=(const MappedBytes&) = delete;

    bool mapped() const { return data_ != nullptr; }
    std::string_view bytes() const { return {static_cast<const char*>(data_), data_ ? length_ : 0}; }

private:
    void* data_ = nullptr;
    std::size_t length_ = 0;
};

}  // namespace dezidu
