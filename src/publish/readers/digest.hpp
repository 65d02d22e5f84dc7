// FNV-1a of 64 bits: a short digest that is the same from one run and one machine to the next.
// The identities of bulletins (their last days, the web page's ids, the door's marks) are made of it.
#pragma once

#include <cstdint>
#include <string_view>

namespace dezidu {

class Digest {
public:
    void add(std::string_view bytes) {
        for (unsigned char b : bytes) addByte(b);
    }
    void addByte(unsigned char b) { value_ = (value_ ^ b) * 0x100000001b3ULL; }
    std::uint64_t value() const { return value_; }

private:
    std::uint64_t value_ = 0xcbf29ce484222325ULL;
};

}  // namespace dezidu
