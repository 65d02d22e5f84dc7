// dezidu news: the bytes of the chosen bulletins' blocks on standard output, from either file,
// by date or as new to a caller, with no caller's mark changed.
#include <gtest/gtest.h>

#include <cstdint>
#include <sstream>
#include <streambuf>

#include "door/caller_marks.hpp"
#include "door/caller_news.hpp"
#include "platform/files/files.hpp"
#include "publish/news_formats.hpp"
#include "publish/published_news.hpp"
#include "publish/readers/bulletin_index.hpp"
#include "shell/command_runs.hpp"
#include "support/heap_use.hpp"

namespace dezidu::testing {
namespace {

// Runs the news command over a board with three published bulletins and compares its output with
// blocks cut straight from the news files. SetUp publishes the bulletins, then indexes both files
// and stores each bulletin's bytes in plain and ansi, newest first. Tests build the text they
// expect from those blocks through plainOf and ansiOf, so the output is held to what the files
// contain and not to a second rendering. The last test swaps the captured output for a counting
// stream, to measure memory over large news.
class NewsOutputTest : public CommandTest {
protected:
    void SetUp() override {
        CommandTest::SetUp();
        publishThreeBulletins();  // 1996-01-30, 1995-11-02, 1994-03-07 over news written by hand
        for (auto [name, blocks] : {std::pair{"NEWS.TXT", &plain}, std::pair{"NEWS.ANS", &ansi}}) {
            auto file = readFile(name);
            for (const auto& b : indexBulletins(file).bulletins) blocks->push_back(file.substr(b.offset, b.length));
        }
        ASSERT_EQ(plain.size(), 3u);
    }

    // Numbers count from 1 with the newest first, so {1, 3} joins ansi[0] and ansi[2]. The colour
    // reset comes once, after the last block, not after each one. An empty list would still give
    // the reset, so cases that choose nothing expect "" instead.
    std::string ansiOf(std::initializer_list<int> numbers) const {
        std::string text;
        for (int n : numbers) text += ansi[static_cast<std::size_t>(n) - 1];
        return text + "\x1b[0m";
    }
    std::string plainOf(std::initializer_list<int> numbers) const {
        std::string text;
        for (int n : numbers) text += plain[static_cast<std::size_t>(n) - 1];
        return text;
    }

    std::vector<std::string> plain, ansi;
};

TEST_F(NewsOutputTest, TheChosenBulletinsAsTheFilesHoldThem) {
    {
        // Jane has seen all but the oldest, on the last day of January.
        Files files(systemFileSystem());
        // Overwritten on each visit, so it ends as the identity of the last bulletin visited.
        std::string oldest;
        CallerNews news(files, newsFormat(NewsFormatId::plain), threeBulletins().back().settings);
        news.forEachBulletin([&](const CallerBulletin& b) {
            oldest = b.identity;
            return true;
        });
        // The mark's date is later than all three bulletins, so the date alone would leave Jane
        // nothing new; the identity listed with it keeps the oldest one unread.
        saveCallerMark(files, callerKey("Jane Doe", 1), {{1996, 1, 31}, {}, {oldest}});
    }
    // Taken after Jane's mark is saved, so the comparison at the end sees only what the news runs
    // did.
    const auto marks = readFile(kMarksFileName);
    // A since date includes its own day: 1995-11-02 keeps two bulletins, 1995-11-03 only the one
    // from 1996. Filters combine: Jane's one unread bulletin is from 1994, so asking since 1995
    // leaves nothing. Her name matches in either case, and a caller without a mark gets all three.
    const struct {
        std::vector<std::string> arguments;
        std::string out;
    } cases[] = {
        {{"news"}, ansiOf({1, 2, 3})},
        {{"news", "--plain"}, plainOf({1, 2, 3})},
        {{"news", "--since", "1995-11-02"}, ansiOf({1, 2})},
        {{"news", "--since=1995-11-03", "--plain"}, plainOf({1})},
        {{"news", "--since", "1996-01-31"}, ""},
        {{"news", "--for", "jane doe"}, ansiOf({3})},
        {{"news", "--for", "JANE DOE", "--since", "1995-01-01"}, ""},
        {{"news", "--for", "Someone Else"}, ansiOf({1, 2, 3})},
        {{"news", "--for", "Someone Else", "--newest", "2", "--plain"}, plainOf({1, 2})},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.arguments));
        auto outcome = run(c.arguments);
        EXPECT_EQ(outcome.status, 0) << outcome.err;
        EXPECT_EQ(outcome.out, c.out);
        // Choosing no bulletins is a success too, without a message.
        EXPECT_EQ(outcome.err, "");
    }
    EXPECT_EQ(readFile(kMarksFileName), marks);  // nothing marked
}

TEST_F(NewsOutputTest, WhatCannotBeAskedIsAUsageError) {
    // 1995-02-29 has the right form but is no real day, as 1995 was not a leap year.
    const std::vector<std::string> cases[] = {
        {"news", "--since", "1996-13-01"}, {"news", "--since", "96-01-30"}, {"news", "--since", "1995-02-29"},
        {"news", "--for", ""},             {"news", "--for", "Ann\tB"},     {"news", "--newest", "many"},
        {"news", "extra"},
    };
    for (const auto& arguments : cases) {
        SCOPED_TRACE(::testing::PrintToString(arguments));
        auto outcome = run(arguments);
        EXPECT_EQ(outcome.status, 2);
        EXPECT_EQ(outcome.out, "");
        EXPECT_EQ(linesOf(outcome.err).size(), 4u) << outcome.err;  // the message and the short usage
    }
    // SetUp saves no mark, so the file would exist only if a refused command had made it.
    EXPECT_FALSE(fileExists(kMarksFileName));
}

TEST_F(NewsOutputTest, AMissingNewsFileIsAFailure) {
    // NEWS.TXT stays, which shows that the default output does not fall back to the plain file.
    std::filesystem::remove("NEWS.ANS");
    auto outcome = run({"news"});
    EXPECT_EQ(outcome.status, 1);
    EXPECT_EQ(outcome.out, "");
    EXPECT_NE(outcome.err.find("NEWS.ANS"), std::string::npos) << outcome.err;
    EXPECT_NE(outcome.err.find("error 53"), std::string::npos) << outcome.err;
}

// Standard output that only counts, and digests, what it is given.
class CountedOutput : public std::streambuf {
public:
    std::size_t count = 0;
    std::uint64_t digest = 0xcbf29ce484222325ULL;

protected:
    // No buffer is set, so single characters arrive here. End-of-file is not a byte and must not
    // be counted; returning c tells the stream the character was taken.
    int_type overflow(int_type c) override {
        if (c != traits_type::eof()) add(static_cast<char>(c));
        return c;
    }
    // Uses the same add as overflow, so the totals do not depend on how the writer splits its
    // output.
    std::streamsize xsputn(const char* s, std::streamsize n) override {
        for (std::streamsize i = 0; i < n; ++i) add(s[i]);
        return n;
    }

private:
    void add(char c) {
        ++count;
        // The digest depends on byte order, so swapped blocks show even when the count agrees. The
        // cast keeps bytes from 0x80 up from being sign-extended into the high bits where char is
        // signed.
        digest = (digest ^ static_cast<unsigned char>(c)) * 0x100000001b3ULL;
    }
};

// Many megabytes of bulletins go out in the same few pieces of memory, every byte of them.
TEST_F(NewsOutputTest, LargeNewsGoesOutInTheSameMemory) {
    std::string news;
    std::size_t copies = 0;
    while (news.size() < (16u << 20)) news += ansi[copies++ % 3];
    // The handwritten tail is left out of the expected output, so printing it would change both
    // count and digest.
    writeFile("NEWS.ANS", news + "Old news written by hand.\r\n");
    CountedOutput counted, expected;
    std::ostream expectedOut(&expected);
    expectedOut << news << "\x1b[0m";
    std::istringstream in;
    std::ostringstream err;
    // The output goes to the counter because collecting it as text would itself take over 16 MB
    // and hide what the command uses.
    std::ostream out(&counted);
    CommandContext context{systemFileSystem(), in, out, err};
    // Measured once the test's own large strings exist, so subtracting it leaves only what the
    // command adds.
    std::size_t before = heapInUse();
    resetHeapPeak();
    int status = runCommandLine({"news"}, context);
    std::size_t peak = heapPeak() - before;
    EXPECT_EQ(status, 0) << err.str();
    EXPECT_EQ(counted.count, expected.count);
    EXPECT_EQ(counted.digest, expected.digest);
    // The news is over 16 MB, so holding the whole file, or even a quarter of it, would break this
    // limit.
    EXPECT_LT(peak, 2u << 20);
}

}  // namespace
}  // namespace dezidu::testing
