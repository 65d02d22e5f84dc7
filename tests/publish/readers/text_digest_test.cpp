// The digest that tells bodies apart: the same for the same bytes however they come in pieces,
// and another for texts a byte apart, of every length around its 32-byte stripes.
#include "publish/readers/text_digest.hpp"

#include <gtest/gtest.h>

#include <set>
#include <string>

namespace dezidu {
namespace {

std::uint64_t digestOf(const std::string& text, std::size_t piece) {
    TextDigest digest;
    for (std::size_t at = 0; at < text.size(); at += piece) digest.add(text.data() + at, std::min(piece, text.size() - at));
    return digest.value();
}

TEST(TextDigest, TheSameHoweverTheTextIsCutAndAnotherForAnotherText) {
    std::set<std::uint64_t> seen;
    for (std::size_t length = 0; length <= 100; ++length) {
        std::string text;
        for (std::size_t i = 0; i < length; ++i) text += static_cast<char>('a' + (i * 7 + length) % 26);
        SCOPED_TRACE(length);
        auto whole = digestOf(text, std::max<std::size_t>(length, 1));
        for (std::size_t piece : {1, 3, 8, 31, 32, 33}) EXPECT_EQ(digestOf(text, piece), whole) << piece;
        EXPECT_TRUE(seen.insert(whole).second);
        // One byte changed, anywhere, or one more at the end, is another text.
        for (std::size_t at = 0; at < length; ++at) {
            std::string changed = text;
            changed[at] ^= 1;
            EXPECT_NE(digestOf(changed, 5), whole) << at;
        }
        EXPECT_NE(digestOf(text + '\0', 7), whole);
    }
}

}  // namespace
}  // namespace dezidu
