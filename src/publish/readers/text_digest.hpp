// A digest of a stream of bytes, for telling two texts apart within one run (two bodies of
// bulletins, colours aside): the same however the stream is cut into pieces. Stored nowhere.
#pragma once

#include <cstddef>
#include <cstdint>

namespace dezidu {

// 64 bits, four lanes of 8 bytes side by side: fast on long pieces.
class TextDigest {
public:
    void add(const char* data, std::size_t count);
    std::uint64_t value() const;

private:
    static constexpr std::uint64_t kPrime1 = 0x9E3779B185EBCA87ull, kPrime2 = 0xC2B2AE3D27D4EB4Full;
    void stripe(const unsigned char* data);

    std::uint64_t lanes_[4] = {kPrime1 + kPrime2, kPrime2, 0, 0 - kPrime1};
    unsigned char pending_[32] = {};
    std::size_t pendingSize_ = 0;
    std::uint64_t total_ = 0;
};

}  // namespace dezidu
