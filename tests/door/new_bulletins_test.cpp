// Which bulletins are new to a caller, through a run of calls: what each call shows, what it
// marks, and what comes and goes in the news files between calls.
#include "door/new_bulletins.hpp"

#include <gtest/gtest.h>

#include "door/caller_news.hpp"
#include "platform/files/file_reader.hpp"
#include "platform/files/file_system.hpp"
#include "platform/files/files.hpp"
#include "publish/published_news.hpp"
#include "publish/news_formats.hpp"
#include "publish/readers/news_bulletins.hpp"

namespace dezidu::testing {
namespace {

CallerBulletin bulletin(const std::string& identity, CalendarDate date) {
    CallerBulletin b;
    b.identity = identity;
    b.date = date;
    return b;
}

std::vector<std::string> identitiesOf(const std::vector<CallerBulletin>& bulletins, const std::vector<bool>& flags) {
    std::vector<std::string> chosen;
    for (std::size_t i = 0; i < bulletins.size(); ++i)
        if (flags[i]) chosen.push_back(bulletins[i].identity);
    return chosen;
}

using Ids = std::vector<std::string>;

// The bulletins of a news file as a caller gets it, and the bytes of each block.
struct ReadForCaller {
    std::vector<CallerBulletin> bulletins;
    std::vector<std::string> blocks;
};
ReadForCaller readForCaller(Files& files, const NewsFormat& format, const Settings& settings) {
    CallerNews news(files, format, settings);
    ReadForCaller read;
    news.forEachBulletin([&](const CallerBulletin& b) {
        read.bulletins.push_back(b);
        auto block = news.block(b);
        std::string bytes(b.length, '\0');
        bytes.resize(block->read(bytes.data(), bytes.size()));
        read.blocks.push_back(bytes);
        return true;
    });
    return read;
}

TEST(NewBulletins, ACallerWithoutAMark) {
    std::vector<CallerBulletin> file = {bulletin("e", {2026, 12, 20}), bulletin("d", {2026, 12, 10}),
                                        bulletin("c", {2026, 12, 9}), bulletin("b", {2026, 11, 1}),
                                        bulletin("a", {2025, 1, 1})};
    const struct {
        const char* what;
        FirstCall first;
        Ids expected;
    } cases[] = {
        {"after the last call, not on its day", {CalendarDate{2026, 12, 9}, 3}, {"e", "d"}},
        {"a last call before them all", {CalendarDate{1990, 1, 1}, 3}, {"e", "d", "c", "b", "a"}},
        {"a last call after them all", {CalendarDate{2026, 12, 31}, 3}, {}},
        {"no date: the newest three", {std::nullopt, 3}, {"e", "d", "c"}},
        {"no date, the number changed", {std::nullopt, 1}, {"e"}},
        {"no date, more asked than there are", {std::nullopt, 9}, {"e", "d", "c", "b", "a"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(identitiesOf(file, newToCaller(file, std::nullopt, c.first)), c.expected);
    }
}

// One call: what is new, and the mark when the first `shown` of them were shown in full.
struct Call {
    Ids isNew;
    CallerMark mark;
};
Call call(const std::vector<CallerBulletin>& file, const std::optional<CallerMark>& mark, std::size_t shown,
          CalendarDate today, FirstCall first = {}) {
    auto isNew = newToCaller(file, mark, first);
    std::vector<bool> full(file.size(), false);
    for (std::size_t i = 0, count = 0; i < file.size() && count < shown; ++i)
        if (isNew[i]) full[i] = true, ++count;
    return {identitiesOf(file, isNew), markAfterCall(file, isNew, full, today)};
}

TEST(NewBulletins, AStoppedCallShowsTheRestNextTimeAndOnlyThat) {
    std::vector<CallerBulletin> file = {bulletin("d", {2026, 12, 20}), bulletin("c", {2026, 12, 19}),
                                        bulletin("b", {2026, 12, 18}), bulletin("a", {2026, 12, 1})};
    auto first = call(file, std::nullopt, 1, {2026, 12, 21}, {CalendarDate{2026, 12, 10}, 3});
    EXPECT_EQ(first.isNew, (Ids{"d", "c", "b"}));
    EXPECT_EQ(first.mark.unseen, (Ids{"c", "b"}));

    // A new one on top and one of the unseen ones taken out.
    file.insert(file.begin(), bulletin("e", {2026, 12, 22}));
    file.erase(file.begin() + 2);  // c
    auto second = call(file, first.mark, 1, {2026, 12, 22});
    EXPECT_EQ(second.isNew, (Ids{"e", "b"}));
    EXPECT_EQ(second.mark.unseen, (Ids{"b"}));
    EXPECT_EQ(second.mark.present, (Ids{"e"}));

    auto third = call(file, second.mark, 5, {2026, 12, 22});
    EXPECT_EQ(third.isNew, (Ids{"b"}));
    EXPECT_EQ(call(file, third.mark, 0, {2026, 12, 23}).isNew, Ids{});
}

TEST(NewBulletins, OneOfTheSameDayPostedAfterTheCallIsNew) {
    std::vector<CallerBulletin> file = {bulletin("b", {2026, 12, 26}), bulletin("a", {2026, 12, 25})};
    auto first = call(file, std::nullopt, 9, {2026, 12, 26}, {CalendarDate{2026, 12, 1}, 3});
    EXPECT_EQ(first.mark.present, (Ids{"b"}));
    file.insert(file.begin(), bulletin("c", {2026, 12, 26}));
    EXPECT_EQ(call(file, first.mark, 0, {2026, 12, 26}).isNew, (Ids{"c"}));
    // Trimmed away since: the mark is not confused, nothing old comes back.
    file.resize(1);
    EXPECT_EQ(call(file, first.mark, 0, {2026, 12, 27}).isNew, (Ids{"c"}));
}

// The identity of a bulletin in the files Dezidu writes: the same in the plain and the ANSI file,
// whatever the colours, and kept when the bulletins around it go.
TEST(NewBulletins, ABulletinHasOneIdentityInBothFilesAtAnyPlace) {
    TemporaryFolder folder;
    auto bulletins = threeBulletins();
    bulletins.push_back({settingsOfYear(1996), "Same day", {"Another one of 1996."}, bulletins.back().date});
    for (const auto& b : bulletins) publishOne(b);
    Files files(systemFileSystem());
    Settings settings = settingsOfYear(1994);
    auto plain = readForCaller(files, newsFormat(NewsFormatId::plain), settings);
    auto ansi = readForCaller(files, newsFormat(NewsFormatId::ansi), settings);
    ASSERT_EQ(plain.bulletins.size(), 4u);
    ASSERT_EQ(ansi.bulletins.size(), 4u);
    for (std::size_t i = 0; i < 4; ++i) {
        EXPECT_EQ(plain.bulletins[i].identity, ansi.bulletins[i].identity) << i;
        for (std::size_t j = 0; j < i; ++j) EXPECT_NE(plain.bulletins[i].identity, plain.bulletins[j].identity);
        EXPECT_NE(plain.blocks[i], ansi.blocks[i]);
    }
    auto before = plain.bulletins;
    takeOutBulletins(files, newsFormats(), settings, {}, {[](int number, const IndexedBulletin&) { return number == 1 || number == 3; }, {}});
    auto after = readForCaller(files, newsFormat(NewsFormatId::ansi), settings);
    ASSERT_EQ(after.bulletins.size(), 2u);
    EXPECT_EQ(after.bulletins[0].identity, before[1].identity);
    EXPECT_EQ(after.bulletins[1].identity, before[3].identity);
}

}  // namespace
}  // namespace dezidu::testing
