/*
 * Maps a stretch of an open file read-only and unmaps it on destruction; each failure leaves data_
 * null and length_ 0.
 */
#include "platform/files/mapped_bytes.hpp"

#include <sys/mman.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstdint>

namespace dezidu {

MappedBytes::MappedBytes(int fd, std::int64_t offset, std::size_t length) : length_(length) {
    if (length == 0) return;
    struct stat st {};
    if (::fstat(fd, &st) != 0 || st.st_size <= offset) {
        length_ = 0;
        return;
    }
    // No page past the end of the file is touched.
    length_ = static_cast<std::size_t>(std::min<std::int64_t>(static_cast<std::int64_t>(length), st.st_size - offset));
    // With a file of 100000 bytes, offset 65536 and length 65536, length_ is now 34464.
    void* data = ::mmap(nullptr, length_, PROT_READ, MAP_SHARED, fd, offset);
    if (data == MAP_FAILED) {
        length_ = 0;
        return;
    }
    data_ = data;
}

MappedBytes::~MappedBytes() {
    if (data_) ::munmap(data_, length_);
}

}  // namespace dezidu
