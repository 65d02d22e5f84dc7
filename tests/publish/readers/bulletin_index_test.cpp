// Finding the bulletins of a news file: the blocks Dezidu wrote, under any settings, from the top
// of the file down to the first place that is not one.
#include "publish/readers/bulletin_index.hpp"

#include <gtest/gtest.h>

#include "publish/expected_news.hpp"
#include "publish/published_news.hpp"

namespace dezidu {
namespace {

using testing::MachineTest;
using testing::readFile;

class BulletinIndexTest : public MachineTest {};

TEST_F(BulletinIndexTest, BulletinsUnderThreeSettingsAboveHandWrittenNews) {
    testing::publishThreeBulletins(machine.files);
    for (const char* name : {"NEWS.TXT", "NEWS.ANS"}) {
        SCOPED_TRACE(name);
        std::string file = readFile(name);
        auto index = indexBulletins(file);
        ASSERT_EQ(index.bulletins.size(), 3u);
        const auto& b = index.bulletins;
        EXPECT_EQ(b[0].subject, "Maintenance, 02:00");
        EXPECT_EQ(b[0].date, (CalendarDate{1996, 1, 30}));
        EXPECT_EQ(b[0].bodyLines, 3);
        EXPECT_EQ(b[1].subject, "New modem");
        EXPECT_EQ(b[1].date, (CalendarDate{1995, 11, 2}));
        EXPECT_EQ(b[1].bodyLines, 1);
        EXPECT_EQ(b[2].subject, "Board opens");
        EXPECT_EQ(b[2].date, (CalendarDate{1994, 3, 7}));
        EXPECT_EQ(b[2].bodyLines, 3);
        // The bulletins tile the top of the file, each from its divider to its footer's line end.
        std::size_t at = 0;
        int line = 1;
        for (const auto& bulletin : b) {
            EXPECT_EQ(bulletin.offset, at);
            EXPECT_EQ(bulletin.firstLine, line);
            EXPECT_EQ(bulletin.lineCount, 5 + bulletin.bodyLines + 2);
            EXPECT_EQ(file.substr(at + bulletin.length - 20, 20), "Posted with Dezidu\r\n");
            at += bulletin.length;
            line += bulletin.lineCount;
        }
        EXPECT_EQ(index.restOffset, at);
        EXPECT_EQ(index.restLine, line);
        EXPECT_EQ(file.substr(at), name == std::string("NEWS.TXT") ? testing::kHandWrittenPlain : testing::kHandWrittenAnsi);
        // The body as the editor saved it, the colour in front of it aside.
        auto stack = testing::threeBulletins();
        for (std::size_t i = 0; i < b.size(); ++i)
            EXPECT_EQ(withoutColours(file.substr(b[i].bodyOffset, b[i].bodyLength)), testing::savedBody(stack[2 - i].body));
    }
}

TEST_F(BulletinIndexTest, TheFirstBulletinOfANewFileAndItsEmptyLine) {
    for (const auto& file : {testing::kNewAscii, testing::kNewAnsi}) {
        auto index = indexBulletins(file);
        ASSERT_EQ(index.bulletins.size(), 1u);
        EXPECT_EQ(index.bulletins[0].subject, "Meeting");
        EXPECT_EQ(index.bulletins[0].bodyLines, 2);
        EXPECT_EQ(file.substr(index.restOffset), file == testing::kNewAscii ? testing::kOldAscii : testing::kOldAnsi);
    }
    // A news file that did not exist is created with one empty line under the first bulletin.
    auto first = indexBulletins(testing::kNewAscii.substr(0, testing::kNewAscii.size() - testing::kOldAscii.size()) + "\r\n");
    EXPECT_EQ(first.bulletins.size(), 1u);
    EXPECT_EQ(first.restLine, 10);
}

// One bulletin as text lines, to be spoiled one way or another.
std::string joined(const std::vector<std::string>& lines, const std::string& end = "\r\n") {
    std::string text;
    for (const auto& line : lines) text += line + end;
    return text;
}

const std::vector<std::string> kBulletin = {
    testing::kEqualsDashes, "", "Subject : Meeting", "Date    : 03-07-1994", "", "Hello", "", "Posted with Dezidu"};

TEST(BulletinIndex, WhatIsNotABulletin) {
    const struct {
        const char* fault;
        std::size_t line;
        std::string text;
    } cases[] = {
        {"no divider", 0, "Old news"},
        {"a divider one position short", 0, testing::kEqualsDashes.substr(2)},
        {"no empty line after the divider", 1, "x"},
        {"another label", 2, "Subject: Meeting"},
        {"no date label", 3, "Date: 03-07-1994"},
        {"no empty line after the date", 4, "x"},
        {"no empty line before the footer", 6, "x"},
        {"another footer", 7, "Posted with Dezidu 2"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.fault);
        auto lines = kBulletin;
        lines[c.line] = c.text;
        auto index = indexBulletins(joined(lines));
        EXPECT_TRUE(index.bulletins.empty());
        EXPECT_EQ(index.restOffset, 0u);
        EXPECT_EQ(index.restLine, 1);
        // A heading without its footer is a block that does not close; anything else is text.
        EXPECT_EQ(index.unclosedLine, c.line >= 6 ? 1 : 0);
        // Below a good bulletin, the spoiled one is not one either, nor anything after it; nor
        // does a body without its footer run on into the next bulletin.
        auto below = indexBulletins(joined(kBulletin) + joined(lines) + joined(kBulletin));
        EXPECT_EQ(below.bulletins.size(), 1u);
        EXPECT_EQ(below.restLine, 9);
        EXPECT_EQ(below.unclosedLine, c.line >= 6 ? 9 : 0);
    }
    // A bulletin without its footer line is none; one whose footer has no line end is one.
    auto cut = kBulletin;
    cut.pop_back();
    EXPECT_TRUE(indexBulletins(joined(cut)).bulletins.empty());
    EXPECT_EQ(indexBulletins(joined(cut)).unclosedLine, 1);
    EXPECT_EQ(indexBulletins(joined(kBulletin) + "Hand-made news\r\n").unclosedLine, 0);
    auto unended = joined(kBulletin);
    unended.resize(unended.size() - 2);
    EXPECT_EQ(indexBulletins(unended).bulletins.size(), 1u);
    EXPECT_EQ(indexBulletins(unended).restOffset, unended.size());
}

TEST(BulletinIndex, LineEndsOfLfAloneAndTheEndOfFileMark) {
    EXPECT_EQ(indexBulletins(joined(kBulletin, "\n") + joined(kBulletin, "\n")).bulletins.size(), 2u);
    // Dezidu reads no further than byte 26.
    auto file = joined(kBulletin) + "\x1a" + joined(kBulletin);
    auto index = indexBulletins(file);
    EXPECT_EQ(index.bulletins.size(), 1u);
    EXPECT_EQ(index.restOffset, file.find('\x1a'));
}

// With a head, the bulletins begin at the first one anywhere in the file; what stands above it is
// the head. Without, a head means there are none.
TEST(BulletinIndex, AHeadAboveTheFirstBulletin) {
    const std::string logo = "\x1b[1;36m  THE BOARD\r\n  Be nice.\r\n\r\n";
    const std::string two = joined(kBulletin) + joined(kBulletin);
    const struct {
        const char* what;
        std::string file;
        std::size_t head;
        std::size_t bulletins;
        std::size_t rest;
        int unclosedLine = 0;
    } cases[] = {
        {"no head", two + "Hand\r\n", 0, 2, two.size()},
        {"a head", logo + two + "Hand\r\n", logo.size(), 2, logo.size() + two.size()},
        // A bulletin's heading ends the head; one whose block does not close is no head text
        // either: from there on the file cannot be read as bulletins.
        {"a spoiled bulletin at the top", joined({kBulletin.begin(), kBulletin.end() - 1}) + two, 0, 0, 0, 1},
        {"all head", logo + "Hand", logo.size() + 4, 0, logo.size() + 4},
        {"all head up to byte 26", logo + "\x1a" + two, logo.size(), 0, logo.size()},
        {"empty", "", 0, 0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        auto index = indexBulletins(c.file, NewsTop::head);
        EXPECT_EQ(index.headLength, c.head);
        EXPECT_EQ(index.bulletins.size(), c.bulletins);
        EXPECT_EQ(index.restOffset, c.rest);
        EXPECT_EQ(index.unclosedLine, c.unclosedLine);
        if (!index.bulletins.empty()) {
            EXPECT_EQ(index.bulletins[0].offset, c.head);
        }
    }
    auto atTop = indexBulletins(logo + two);
    EXPECT_TRUE(atTop.bulletins.empty());
    EXPECT_EQ(atTop.headLength, 0u);
    EXPECT_EQ(indexBulletins(logo + two, NewsTop::head).bulletins[1].firstLine, 3 + 8 + 1);
}

TEST(BulletinIndex, ADateThatIsNoDateAndNewsBetweenBulletins) {
    for (const char* date : {"13-07-1994", "03-00-1994", "3-7-1994", "03-07-94"}) {
        SCOPED_TRACE(date);
        auto lines = kBulletin;
        lines[3] = std::string("Date    : ") + date;
        EXPECT_TRUE(indexBulletins(joined(lines)).bulletins.empty());
    }
    auto between = joined(kBulletin) + "Hand\r\n" + joined(kBulletin);
    auto index = indexBulletins(between);
    EXPECT_EQ(index.bulletins.size(), 1u);
    EXPECT_EQ(between.substr(index.restOffset), "Hand\r\n" + joined(kBulletin));
}

TEST(BulletinIndex, TheSubjectIsTakenAsWrittenAndTheColoursInFrontOfItDrop) {
    auto lines = kBulletin;
    lines[2] = "\x1b[0;35mSubject : \x1b[1;34m\x1b[5m  Two  words, ESC[ here ";
    lines[7] = "\x1b[0;32m\x1b[1mPosted with Dezidu";
    auto index = indexBulletins(joined(lines));
    ASSERT_EQ(index.bulletins.size(), 1u);
    EXPECT_EQ(index.bulletins[0].subject, "  Two  words, ESC[ here ");
}

TEST(BulletinIndex, DividerLines) {
    const struct {
        std::string line;
        bool divider;
    } cases[] = {
        {testing::kEqualsDashes, true},
        {testing::kColouredEqualsDashes, true},
        {"", true},                            // both dividers empty
        {std::string(40, '*'), true},          // the second one empty
        {testing::repeated("<>~", 39) + "<>", true},
        {testing::kEqualsDashes + "=", false},
        {"=-=-=", false},
        {std::string(39, '*'), true},          // the first one empty
        {std::string(41, '*'), false},
        {testing::repeated("=-", 39) + "-", false},  // ends with the second unit
        {"Old news of the board, written by hand in its early days, a long line", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line);
        EXPECT_EQ(isDividerLine(c.line), c.divider);
    }
    // The test by the line's period says what the search for its two units says: on lines of
    // units of every small length, whole and with a byte changed, added or taken away.
    int dividers = 0;
    for (std::size_t a = 0; a <= 4; ++a) {
        for (std::size_t b = 0; b <= 4; ++b) {
            std::string first = std::string("=ab\x1b").substr(0, a), second = std::string("-a=c").substr(0, b);
            std::string line = testing::repeated(first + second, 39) + first;
            for (std::size_t at = 0; at <= line.size(); at += 7) {
                std::string changed = line, added = line, shorter = line;
                if (at < line.size()) changed[at] = changed[at] == '=' ? '-' : '=';
                added.insert(at, "=");
                if (at < line.size()) shorter.erase(at, 1);
                for (const auto& l : {line, changed, added, shorter}) {
                    SCOPED_TRACE(l);
                    EXPECT_EQ(isDividerLine(l), dividerUnits(l).has_value());
                    dividers += isDividerLine(l);
                }
            }
        }
    }
    EXPECT_GT(dividers, 25);
}

}  // namespace
}  // namespace dezidu
