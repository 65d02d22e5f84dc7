/*
 * Mixes text into four running lanes, 32 bytes at a time, and folds them into one number on
 * request. Bytes short of a full stripe wait in a buffer between calls, so stripes begin at the
 * same stream offsets however the text is cut. Asking for the number changes no state, so more
 * text may follow.
 */
#include "publish/readers/text_digest.hpp"

#include <cstring>

namespace dezidu {

namespace {

constexpr std::uint64_t kPrime3 = 0x165667B19E3779F9ull, kPrime4 = 0x85EBCA77C2B2AE63ull,
                        kPrime5 = 0x27D4EB2F165667C5ull;

// `bits` must be 1 to 63: with 0 the right shift would be by 64, which is undefined.
std::uint64_t rotated(std::uint64_t x, int bits) { return (x << bits) | (x >> (64 - bits)); }

// Copied because `data` may be unaligned; the value follows the machine's byte order.
std::uint64_t word(const unsigned char* data) {
    std::uint64_t w;
    std::memcpy(&w, data, sizeof w);
    return w;
}

}  // namespace

void TextDigest::stripe(const unsigned char* data) {
    for (int lane = 0; lane < 4; ++lane)
        lanes_[lane] = rotated(lanes_[lane] + word(data + 8 * lane) * kPrime2, 31) * kPrime1;
}

void TextDigest::add(const char* data, std::size_t count) {
    const auto* bytes = reinterpret_cast<const unsigned char*>(data);
    total_ += count;
    // With 20 bytes waiting, 11 more still wait, but 12 complete a stripe: pendingSize_ stays
    // below 32 between calls.
    if (pendingSize_ + count < sizeof pending_) {
        std::memcpy(pending_ + pendingSize_, bytes, count);
        pendingSize_ += count;
        return;
    }
    if (pendingSize_ > 0) {
        std::size_t fill = sizeof pending_ - pendingSize_;
        std::memcpy(pending_ + pendingSize_, bytes, fill);
        stripe(pending_);
        bytes += fill;
        count -= fill;
        pendingSize_ = 0;
    }
    for (; count >= sizeof pending_; bytes += sizeof pending_, count -= sizeof pending_) stripe(bytes);
    std::memcpy(pending_, bytes, count);
    pendingSize_ = count;
}

std::uint64_t TextDigest::value() const {
    std::uint64_t h = total_ >= sizeof pending_
                          ? rotated(lanes_[0], 1) + rotated(lanes_[1], 7) + rotated(lanes_[2], 12) + rotated(lanes_[3], 18)
                          : kPrime5;
    // Under 32 bytes in total no stripe has run, so the lanes hold nothing of the text.
    if (total_ >= sizeof pending_)
        for (auto lane : lanes_) h = (h ^ (rotated(lane * kPrime2, 31) * kPrime1)) * kPrime1 + kPrime4;
    h += total_;
    std::size_t at = 0;
    // Of 21 pending bytes, 16 go in here as two words and the last five singly below.
    for (; at + 8 <= pendingSize_; at += 8)
        h = rotated(h ^ (rotated(word(pending_ + at) * kPrime2, 31) * kPrime1), 27) * kPrime1 + kPrime4;
    for (; at < pendingSize_; ++at) h = rotated(h ^ (pending_[at] * kPrime5), 11) * kPrime1;
    h ^= h >> 33;
    h *= kPrime2;
    h ^= h >> 29;
    h *= kPrime3;
    h ^= h >> 32;
    return h;
}

}  // namespace dezidu
