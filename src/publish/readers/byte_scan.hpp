// Runs of text passed over sixteen bytes at a time: a scan tests the bytes of a block side by
// side (on the machine's vector registers where it has them) and stops at the first it marks.
#pragma once

#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>

namespace dezidu::byte_scan {

using Bytes = unsigned char __attribute__((vector_size(16)));
// What a test of Bytes gives: each byte all ones where it holds, else zero.
using Marks = signed char __attribute__((vector_size(16)));

// The first byte from `from` on that `marks(Bytes)` marks, or `end`; the bytes from `begin` to
// `end` may all be read. Adds to `tally` the bytes before it that `tallied(Bytes)` marks.
template <typename MarksOf, typename TallyOf>
[[gnu::always_inline]] inline const char* firstMarked(const char* begin, const char* from, const char* end, MarksOf marks,
                                                      TallyOf tallied, std::size_t& tally) {
    constexpr Bytes places = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15};
    auto halves = [](Marks marked) {
        std::array<std::uint64_t, 2> h;
        std::memcpy(h.data(), &marked, sizeof h);
        return h;
    };
    auto first = [&](Marks marked) -> int {
        auto h = halves(marked);
        auto place = [](std::uint64_t half) {
            return (std::endian::native == std::endian::little ? std::countr_zero(half) : std::countl_zero(half)) / 8;
        };
        return h[0] ? place(h[0]) : h[1] ? 8 + place(h[1]) : -1;
    };
    auto count = [&](Marks marked) {
        // Each place marked holds one in the lowest bit of its byte: the sum of the bytes, at the top.
        auto h = halves(marked);
        constexpr std::uint64_t ones = 0x0101010101010101u;
        tally += static_cast<std::size_t>((((h[0] & ones) + (h[1] & ones)) * ones) >> 56);
    };
    // The places of a block up to `at` (all of them when it is -1) that `valid` leaves.
    auto countBefore = [&](const Bytes& block, int at, Marks valid) {
        if (at < 0) count(tallied(block) & valid);
        else count(tallied(block) & valid & (places < static_cast<unsigned char>(at)));
    };
    const Marks all = places == places;
    Bytes block;
    for (; end - from >= 16; from += 16) {
        std::memcpy(&block, from, sizeof block);
        int at = first(marks(block));
        countBefore(block, at, all);
        if (at >= 0) return from + at;
    }
    if (from == end) return end;
    if (end - begin >= 16) {
        // The last bytes, in the block that ends with them: the places before them not marked.
        std::memcpy(&block, end - 16, sizeof block);
        Marks valid = places >= static_cast<unsigned char>(16 - (end - from));
        int at = first(marks(block) & valid);
        countBefore(block, at, valid);
        return at >= 0 ? end - 16 + at : end;
    }
    for (; from < end; ++from) {
        Bytes one = Bytes{} + static_cast<unsigned char>(*from);
        if (marks(one)[0]) return from;
        if (tallied(one)[0]) ++tally;
    }
    return end;
}

// The same, tallying nothing.
template <typename MarksOf>
[[gnu::always_inline]] inline const char* firstMarked(const char* begin, const char* from, const char* end, MarksOf marks) {
    std::size_t none = 0;
    return firstMarked(begin, from, end, marks, [](Bytes) { return Marks{}; }, none);
}

}  // namespace dezidu::byte_scan
