// A stretch of a source's bytes read as a source of its own, from a place of its own: several
// may stand over one open file at once (a scan of its lines and a copy of one block), each
// seeking to where it stands before it reads.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>

#include "platform/files/file_reader.hpp"

namespace dezidu {

class ByteStretch : public ByteSource {
public:
    static constexpr std::size_t kToTheEnd = static_cast<std::size_t>(INT64_MAX);

    ByteStretch(ByteSource& file, std::size_t offset, std::size_t length = kToTheEnd)
        : file_(file), offset_(offset), length_(length) {}

    std::size_t read(char* buffer, std::size_t count) override {
        std::size_t n = std::min(count, length_ - at_);
        if (n == 0) return 0;
        file_.seek(static_cast<std::int64_t>(offset_ + at_));
        n = file_.read(buffer, n);
        at_ += n;
        return n;
    }
    void seek(std::int64_t offset) override {
        at_ = std::min(length_, static_cast<std::size_t>(std::max<std::int64_t>(offset, 0)));
    }

private:
    ByteSource& file_;
    std::size_t offset_, length_, at_ = 0;
};

}  // namespace dezidu
