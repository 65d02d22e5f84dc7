// Finding the bulletins of a news file: under any settings, above news written by hand.
#include <gtest/gtest.h>

#include "publish/bulletin_index.hpp"
#include "publish/expected_news.hpp"
#include "publish/published_news.hpp"

namespace dezidu {
namespace {

using namespace testing;

// The file put together again from what the index found: every byte is in a bulletin or the rest.
std::string reassembled(const std::string& file, const BulletinIndex& index) {
    std::string bytes;
    std::size_t at = 0;
    for (const auto& b : index.bulletins) {
        // Each bulletin has to begin where the one above it ended, the first at byte 0, so a gap
        // or an overlap is caught here as well as in the joined bytes.
        EXPECT_EQ(b.offset, at);
        bytes += file.substr(b.offset, b.length);
        at = b.offset + b.length;
    }
    // With no bulletin found this asks for a rest that starts at byte 0: the whole file is then
    // the rest.
    EXPECT_EQ(index.restOffset, at);
    return bytes + file.substr(index.restOffset);
}

TEST(BulletinIndex, FindsBulletinsOfThreeSettingsAboveHandWrittenNews) {
    TemporaryFolder folder;
    publishThreeBulletins();
    for (const char* name : {"NEWS.TXT", "NEWS.ANS"}) {
        SCOPED_TRACE(name);
        auto file = readFile(name);
        auto index = indexBulletins(file);
        ASSERT_EQ(index.bulletins.size(), 3u);
        auto stack = threeBulletins();
        for (std::size_t i = 0; i < 3; ++i) {
            const auto& found = index.bulletins[i];
            // The index runs from the top of the file down and the stack the other way, so
            // bulletin 0 is compared with entry 2 and bulletin 2 with entry 0.
            const auto& published = stack[2 - i];
            EXPECT_EQ(found.subject, published.subject);
            EXPECT_EQ(found.date, published.date);
            EXPECT_EQ(found.bodyLines, static_cast<int>(published.body.size()));
            // Five lines stand above the body (divider, empty line, subject, date, empty line) and
            // two below it (empty line, footer), so a body of three lines makes ten.
            EXPECT_EQ(found.lineCount, 5 + found.bodyLines + 2);
            EXPECT_EQ(withoutColours(file.substr(found.bodyOffset, found.bodyLength)), savedBody(published.body));
        }
        EXPECT_EQ(index.bulletins[0].firstLine, 1);
        EXPECT_EQ(index.bulletins[1].firstLine, 1 + index.bulletins[0].lineCount);
        EXPECT_EQ(index.restLine, 1 + 10 + 8 + 10);
        EXPECT_EQ(file.substr(index.restOffset),
                  std::string(name) == "NEWS.TXT" ? kHandWrittenPlain : kHandWrittenAnsi);
        EXPECT_EQ(reassembled(file, index), file);
    }
    // 0 says that no bulletin differs; a difference is given as the bulletin's number, counted
    // from 1 at the top.
    EXPECT_EQ(firstDifferingBulletin(readFile("NEWS.TXT"), indexBulletins(readFile("NEWS.TXT")), readFile("NEWS.ANS"),
                                     indexBulletins(readFile("NEWS.ANS"))),
              0);
}

TEST(BulletinIndex, ABodyHoldingTheFooterTextEndsAtTheFooterTheNextBulletinFollows) {
    TemporaryFolder folder;
    writeFile("NEWS.TXT", "");
    writeFile("NEWS.ANS", "");
    auto s = settingsOfYear(1995);
    publishOne({s, "Older", {"Below"}, {1995, 1, 1}});
    // The empty line and the footer text inside this body look like the end of a bulletin. Below
    // them comes "Last" and not a divider, so the bulletin runs on to the later footer and all
    // four lines are body.
    publishOne({s, "Tricky", {"First", "", "Posted with Dezidu", "Last"}, {1995, 1, 2}});
    for (const char* name : {"NEWS.TXT", "NEWS.ANS"}) {
        SCOPED_TRACE(name);
        auto index = indexBulletins(readFile(name));
        ASSERT_EQ(index.bulletins.size(), 2u);
        EXPECT_EQ(index.bulletins[0].subject, "Tricky");
        EXPECT_EQ(index.bulletins[0].bodyLines, 4);
        EXPECT_EQ(index.bulletins[1].subject, "Older");
    }
}

TEST(BulletinIndex, WhatIsNotABulletinEndsTheBulletins) {
    // kNewAscii ends in the old news, so cutting off as many bytes as kOldAscii has leaves one
    // bulletin, down to its footer line.
    const std::string bulletin = kNewAscii.substr(0, kNewAscii.size() - kOldAscii.size());
    // Counting stops at the first thing that is not a bulletin, even if a whole one follows.
    // Cutting 20 bytes removes exactly the footer line (18 characters and CR LF), and the whole
    // bulletin below the broken one is then not counted either.
    const struct {
        const char* what;
        std::string file;
        std::size_t bulletins;
    } cases[] = {
        {"an empty file", "", 0},
        {"news written by hand", kHandWrittenPlain, 0},
        {"the first-bulletin file ending in an empty line", bulletin + "\r\n", 1},
        {"a bulletin with LF line ends", [&] {
             std::string lf;
             for (char c : bulletin)
                 if (c != '\r') lf += c;
             return lf;
         }(), 1},
        {"a last line without its line end", bulletin.substr(0, bulletin.size() - 2), 1},
        {"a bulletin without its footer, then a whole one", bulletin.substr(0, bulletin.size() - 20) + bulletin, 0},
        {"hand-written news between two bulletins", bulletin + "Hand\r\n" + bulletin, 1},
        {"a divider with a unit out of place", [&] {
             auto b = bulletin;
             // Position 40 is even and so held a =; one wrong character is enough to spoil the
             // divider.
             b[40] = '+';
             return b;
         }(), 0},
        {"a date that is no date", [&] {
             auto b = bulletin;
             // The month stands first, so 13 is out of range while the shape of the date stays
             // right.
             b.replace(b.find("03-07-1994"), 10, "13-07-1994");
             return b;
         }(), 0},
        {"no empty line after the header", [&] {
             auto b = bulletin;
             // The 2 steps over the CR LF that ends the date line; the one erased is the empty
             // line, so Hello follows the date directly.
             b.erase(b.find("\r\n\r\nHello") + 2, 2);
             return b;
         }(), 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        auto index = indexBulletins(c.file);
        EXPECT_EQ(index.bulletins.size(), c.bulletins);
        EXPECT_EQ(reassembled(c.file, index), c.file);
    }
}

TEST(BulletinIndex, DividerLinesOfAnyUnits) {
    // A divider is 40 times a first unit with 39 times a second one between them, and either may
    // be empty. Lengths a and b must therefore give 40a + 39b characters: 78 works with a = 0 and
    // b = 2, but 77 has no solution.
    const struct {
        std::string line;
        bool divider;
    } cases[] = {
        {kEqualsDashes, true},
        {kColouredEqualsDashes, true},
        {"", true},                           // both dividers empty
        {std::string(40, '*'), true},         // the second divider empty
        {repeated("ab-", 39) + "ab", true},   // units longer than one character
        {kEqualsDashes.substr(1), true},      // 78 characters: "" and "-=" make 79 positions too
        {kEqualsDashes.substr(2), false},     // 77
        {kEqualsDashes.substr(0, 40) + "+" + kEqualsDashes.substr(41), false},
        {kEqualsDashes + "+", false},         // one position too many
        {"=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=+", false},
        {"Welcome to the board!", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line);
        EXPECT_EQ(isDividerLine(c.line), c.divider);
    }
}

TEST(BulletinIndex, FilesOutOfStepPartAtTheFirstBulletinThatDiffers) {
    TemporaryFolder folder;
    publishThreeBulletins();
    auto plain = readFile("NEWS.TXT");
    auto coloured = readFile("NEWS.ANS");
    auto plainIndex = indexBulletins(plain);
    auto colouredIndex = indexBulletins(coloured);
    auto second = colouredIndex.bulletins[1];

    // The third bulletin moves up into second place, so the files agree on the first and part at
    // the second. An index holds offsets into its own text, so the changed text is indexed anew.
    auto withoutSecond = coloured;
    withoutSecond.erase(second.offset, second.length);
    EXPECT_EQ(firstDifferingBulletin(plain, plainIndex, withoutSecond, indexBulletins(withoutSecond)), 2);

    auto otherBody = coloured;
    // The heading and the length stay the same; only the comparison of the bodies can find this.
    otherBody.replace(otherBody.find("28.8k"), 5, "33.6k");
    EXPECT_EQ(firstDifferingBulletin(plain, plainIndex, otherBody, indexBulletins(otherBody)), 2);

    auto otherSubject = plain;
    otherSubject.replace(otherSubject.find("Maintenance"), 11, "Maintenancf");
    EXPECT_EQ(firstDifferingBulletin(otherSubject, indexBulletins(otherSubject), coloured, colouredIndex), 1);

    // The two bulletins left here match the coloured file's. The answer 3 is the number of the
    // first bulletin that only one file has.
    auto lastGone = plain.substr(0, plainIndex.bulletins[2].offset) + kHandWrittenPlain;
    EXPECT_EQ(firstDifferingBulletin(lastGone, indexBulletins(lastGone), coloured, colouredIndex), 3);
}

}  // namespace
}  // namespace dezidu
