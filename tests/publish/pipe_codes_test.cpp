// Pipe colour codes: each code's sequence in the coloured news file, what is text, the background
// kept in force, and the plain file's text without them.
#include <gtest/gtest.h>

#include "publish/pipe_codes.hpp"

namespace dezidu {
namespace {

const std::string kEsc = "\x1b";

TEST(PipeCodes, EachCodeAndWhatIsText) {
    const struct {
        std::string line, coloured, plain;
    } cases[] = {
        {"|00black", kEsc + "[0;30mblack", "black"},
        {"|01blue", kEsc + "[0;34mblue", "blue"},
        {"|04red", kEsc + "[0;31mred", "red"},
        {"|06brown", kEsc + "[0;33mbrown", "brown"},
        {"|07grey", kEsc + "[0;37mgrey", "grey"},
        {"|08dark", kEsc + "[1;30mdark", "dark"},
        {"|09", kEsc + "[1;34m", ""},
        {"|12x", kEsc + "[1;31mx", "x"},
        {"|14x", kEsc + "[1;33mx", "x"},
        {"|15x", kEsc + "[1;37mx", "x"},
        // The backgrounds in the PC's order of colours: black, blue, green, cyan, red, magenta,
        // brown, grey.
        {"|16|17|18|19", kEsc + "[40m" + kEsc + "[44m" + kEsc + "[42m" + kEsc + "[46m", ""},
        {"|20|21|22|23", kEsc + "[41m" + kEsc + "[45m" + kEsc + "[43m" + kEsc + "[47m", ""},
        {"|24 |99 |1 |a1 |", "|24 |99 |1 |a1 |", "|24 |99 |1 |a1 |"},
        {"a||04b", "a|" + kEsc + "[0;31mb", "a|b"},
        {"|0|04", "|0" + kEsc + "[0;31m", "|0"},
        {"50|50", "50|50", "50|50"},
        {"no codes", "no codes", "no codes"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line);
        PipeColours colours;
        EXPECT_EQ(colours.coloured(c.line), c.coloured);
        EXPECT_EQ(withoutPipeCodes(c.line), c.plain);
        EXPECT_EQ(visibleLength(c.line), c.plain.size());
    }
}

// The colour table's entries reset every attribute: a foreground after a background sets the
// background again, on the lines that follow too, and a new background takes its place.
TEST(PipeCodes, AForegroundAfterABackgroundKeepsIt) {
    PipeColours colours;
    EXPECT_EQ(colours.coloured("|12red"), kEsc + "[1;31mred");
    EXPECT_EQ(colours.coloured("|17|14on blue"), kEsc + "[44m" + kEsc + "[1;33m" + kEsc + "[44mon blue");
    EXPECT_EQ(colours.coloured("next |03line"), "next " + kEsc + "[0;36m" + kEsc + "[44mline");
    EXPECT_EQ(colours.coloured("|20|00x"), kEsc + "[41m" + kEsc + "[0;30m" + kEsc + "[41mx");
}

}  // namespace
}  // namespace dezidu
