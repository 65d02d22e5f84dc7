// Text read without its colours a piece at a time: the same bytes as withoutColours gives of the
// whole, wherever the pieces part, also inside a sequence and in one far longer than a piece.
#include "publish/readers/colour_free.hpp"

#include <gtest/gtest.h>

#include "platform/files/file_reader.hpp"
#include "publish/readers/bulletin_index.hpp"

namespace dezidu {
namespace {

// Bytes in memory handed out at most `most` at a time, as a pipe or a short read would.
class ShortReads : public ByteSource {
public:
    ShortReads(std::string_view bytes, std::size_t most) : bytes_(bytes), most_(most) {}
    std::size_t read(char* buffer, std::size_t count) override { return bytes_.read(buffer, std::min(count, most_)); }
    void seek(std::int64_t offset) override { bytes_.seek(offset); }

private:
    MemoryBytes bytes_;
    std::size_t most_;
};

TEST(ColourFree, PiecesGiveWhatTheWholeGives) {
    const std::string longParameters = "\x1b[" + std::string(200000, '1');
    const struct {
        const char* what;
        std::string text;
    } cases[] = {
        {"no colours", "plain text\r\n"},
        {"colours around words", "\x1b[1;31mred\x1b[0m and \x1b[44mblue\x1b[m\r\n"},
        {"a sequence that is no colour", "\x1b[2Jclear \x1b[12;3H moved \x1b(B"},
        {"escapes one after another", "\x1b\x1b[1m\x1b[\x1b[0m\x1b"},
        {"a colour at the very end", "text\x1b[0m"},
        {"an unfinished sequence at the end", "text\x1b[1;3"},
        {"parameters far longer than a piece, then m", longParameters + "m after"},
        {"parameters far longer than a piece, then text", longParameters + "x after"},
        {"parameters far longer than a piece, to the end", longParameters},
    };
    for (const auto& c : cases) {
        for (std::size_t most : {std::size_t{1}, std::size_t{3}, std::size_t{70000}, std::size_t{1} << 20}) {
            SCOPED_TRACE(std::string(c.what) + ", " + std::to_string(most) + " bytes at a time");
            ShortReads source(c.text, most);
            std::string got;
            forEachColourFreePiece(source, [&](std::string_view piece) {
                EXPECT_FALSE(piece.empty());
                got += piece;
            });
            EXPECT_EQ(got, withoutColours(c.text));
        }
    }
}

}  // namespace
}  // namespace dezidu
