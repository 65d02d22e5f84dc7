// Runs of text passed over sixteen bytes at a time: a scan tests the bytes of a block side by
// side (on the machine's vector registers where it has them) and stops at the first it marks.
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>

namespace dezidu::byte_scan {

using Bytes = unsigned char __attribute__((vector_size(16)));
// What a test of Bytes gives: each byte all ones where it holds, else zero.
using Marks = signed char __attribute__((vector_size(16)));

// The first byte from `from` on that `marks(Bytes)` marks, or `end`; the bytes from `begin` to
// `end` may all be read.
template <typename MarksOf>
[[gnu::always_inline]] inline const char* firstMarked(const char* begin, const char* from, const char* end, MarksOf marks) {
    auto first = [](Marks marked) -> int {
        std::uint64_t halves[2];
        std::memcpy(halves, &marked, sizeof halves);
        auto place = [](std::uint64_t half) {
            return (std::endian::native == std::endian::little ? std::countr_zero(half) : std::countl_zero(half)) / 8;
        };
        return halves[0] ? place(halves[0]) : halves[1] ? 8 + place(halves[1]) : -1;
    };
    Bytes block;
    for (; end - from >= 16; from += 16) {
        std::memcpy(&block, from, sizeof block);
        if (int at = first(marks(block)); at >= 0) return from + at;
    }
    if (from == end) return end;
    if (end - begin >= 16) {
        // The last bytes, in the block that ends with them: the places before them not marked.
        std::memcpy(&block, end - 16, sizeof block);
        constexpr Bytes places = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15};
        int at = first(marks(block) & (places >= static_cast<unsigned char>(16 - (end - from))));
        return at >= 0 ? end - 16 + at : end;
    }
    for (; from < end; ++from)
        if (marks(Bytes{} + static_cast<unsigned char>(*from))[0]) return from;
    return end;
}

}  // namespace dezidu::byte_scan
