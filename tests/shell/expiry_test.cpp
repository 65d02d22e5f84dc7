// Bulletins that expire: post --expires and --days give a last day, kept in dezidu.exp and never
// in the news files; list shows it; trim --expired takes out the bulletins past it; the last day
// stays with its bulletin through every other change of the news files.
#include <gtest/gtest.h>

#include "publish/published_news.hpp"
#include "publish/readers/bulletin_index.hpp"
#include "shell/command_runs.hpp"
#include "support/fault_checks.hpp"
#include "support/faulty_file_system.hpp"

namespace dezidu::testing {
namespace {

namespace fs = std::filesystem;

// Used again for the second folder below, so both sets of posts run under the same settings and
// their news files can be compared byte for byte.
const std::string kSettings = "=\r\n-\r\n12\r\n14\r\n11\r\nNEWS.TXT\r\nNEWS.ANS\r\n";

// Every listed date and every --days count starts from the fixture's `today`, so a test lets a
// bulletin expire by moving that date on.
class ExpiryTest : public CommandTest {
protected:
    void SetUp() override {
        CommandTest::SetUp();
        today = {1997, 2, 1};
        writeFile("dezidu.cfg", kSettings);
        writeFile("NEWS.TXT", "Old news\r\n");
        writeFile("NEWS.ANS", "\x1b[0;32mOld news\r\n");
    }

    // The body is one line made from the subject, which is why the JSON listing gives "lines": 1.
    // `options` go after the subject; with none, the bulletin has no last day.
    void post(const std::string& subject, std::vector<std::string> options = {}) {
        std::vector<std::string> arguments = {"post", "-s", subject};
        arguments.insert(arguments.end(), options.begin(), options.end());
        auto result = run(arguments, subject + ": the body.\n");
        ASSERT_EQ(result.status, 0) << result.err;
    }
    std::vector<std::string> listed() { return linesOf(run({"list"}).out); }
};

TEST_F(ExpiryTest, TheLastDayIsListedAndTrimExpiredTakesOutThoseAfterIt) {
    post("Never");
    // --days counts today as day 1, so the last day is today plus the count less one: 1 gives
    // 1997-02-01, and 7, for Week below, gives 1997-02-07.
    post("Today", {"--days", "1"});
    post("Past", {"--expires", "1997-01-15"});  // taken, and gone with the next trim
    post("March", {"--expires", "1997-03-01"});
    post("Week", {"--days", "7"});
    // The newest post is number 1, so the list runs in the reverse order of the posts above.
    EXPECT_EQ(listed(), (std::vector<std::string>{
                            "  1  1997-02-01  Week  (expires 1997-02-07)",
                            "  2  1997-02-01  March  (expires 1997-03-01)",
                            "  3  1997-02-01  Past  (expires 1997-01-15)",
                            "  4  1997-02-01  Today  (expires 1997-02-01)",
                            "  5  1997-02-01  Never",
                        }));
    auto json = linesOf(run({"list", "--json"}).out);
    EXPECT_EQ(json[2], "  {\"number\": 2, \"date\": \"1997-02-01\", \"subject\": \"March\", \"lines\": 1, \"expires\": \"1997-03-01\"},");
    EXPECT_EQ(json[5], "  {\"number\": 5, \"date\": \"1997-02-01\", \"subject\": \"Never\", \"lines\": 1, \"expires\": null}");

    // The news files are what the same posts without a last day give.
    auto plain = readFile("NEWS.TXT"), coloured = readFile("NEWS.ANS");
    fs::create_directory("same");
    writeFile("same/dezidu.cfg", kSettings);
    writeFile("same/NEWS.TXT", "Old news\r\n");
    writeFile("same/NEWS.ANS", "\x1b[0;32mOld news\r\n");
    // Subjects, order, bodies and date must match the posts above exactly; only then can a
    // difference in the news files come from the last days.
    for (const char* subject : {"Never", "Today", "Past", "March", "Week"})
        ASSERT_EQ(run({"-C", "same", "post", "-s", subject}, std::string(subject) + ": the body.\n").status, 0);
    EXPECT_EQ(readFile("same/NEWS.TXT"), plain);
    EXPECT_EQ(readFile("same/NEWS.ANS"), coloured);

    // A bulletin still counts on its last day: Today, which ends on 1997-02-01, stays, and only
    // Past goes.
    auto trimmed = run({"trim", "--expired"});
    EXPECT_EQ(trimmed.status, 0) << trimmed.err;
    EXPECT_EQ(trimmed.out, "Removed 3  1997-02-01  Past\n");
    // One day later Today is past its day as well. It was number 4 and is now 3, because Past left
    // from above it.
    today = {1997, 2, 2};
    EXPECT_EQ(run({"trim", "--expired"}).out, "Removed 3  1997-02-01  Today\n");
    EXPECT_EQ(run({"trim", "--expired"}).out, "Nothing to take out; the news files are unchanged.\n");
    today = {1997, 3, 2};
    // --keep 9 alone would take out nothing here, yet the two past their day still go: meeting one
    // of the conditions is enough. Never has no last day, so no date takes it out this way.
    EXPECT_EQ(run({"trim", "--expired", "--keep", "9"}).out, "Removed 1  1997-02-01  Week\nRemoved 2  1997-02-01  March\n");
    EXPECT_EQ(listed(), std::vector<std::string>{"  1  1997-02-01  Never"});
    // With them went their last days.
    EXPECT_EQ(linesOf(readFile("dezidu.exp")).size(), 1u) << readFile("dezidu.exp");
    EXPECT_EQ(folderContents(), (std::set<std::string>{"dezidu.cfg", "NEWS.TXT", "NEWS.ANS", "dezidu.exp", "same", "tmp"}));
    EXPECT_TRUE(temporariesLeft().empty());
}

TEST_F(ExpiryTest, TheLastDayStaysWithItsBulletinThroughOtherChanges) {
    post("First");
    post("Expiring", {"--expires", "1997-02-10"});
    post("Third");
    post("Fourth");
    // The stack is Fourth, Third, Expiring, First from the top, so this takes out Fourth. The trim
    // then drops First and leaves Third above Expiring.
    ASSERT_EQ(run({"remove", "1"}).status, 0);                  // a bulletin above it goes
    ASSERT_EQ(run({"trim", "--keep", "2"}).status, 0);          // one below it goes
    // Published by calling publishOne, not through the post command, and with a later date of its
    // own. It moves Expiring down once more.
    publishOne({settingsOfYear(1996), "Typed", {"From the full-screen program."}, {1997, 2, 3}});
    post("Coloured", {"--codes"});
    // The plain file loses a bulletin by hand, and repair brings it back from the ANSI file.
    auto plain = readFile("NEWS.TXT");
    // The index counts from 0, so this is bulletin 2, Typed, which lies above Expiring. Cutting it
    // out shifts Expiring within the plain file only.
    auto typed = indexBulletins(plain).bulletins.at(1);
    writeFile("NEWS.TXT", plain.substr(0, typed.offset) + plain.substr(typed.offset + typed.length));
    auto repaired = run({"repair", "--from", "ansi"});
    ASSERT_EQ(repaired.status, 0) << repaired.err;
    ASSERT_EQ(readFile("NEWS.TXT"), plain);
    // Files whose line ends changed, as an editor may leave them.
    for (const char* news : {"NEWS.TXT", "NEWS.ANS"}) {
        std::string lf;
        // Dropping each CR changes the offset and length of the bulletins in both files, so a last
        // day tied to either would no longer find its bulletin.
        for (char c : readFile(news))
            if (c != '\r') lf += c;
        writeFile(news, lf);
    }
    EXPECT_EQ(listed(), (std::vector<std::string>{"  1  1997-02-01  Coloured", "  2  1997-02-03  Typed",
                                                  "  3  1997-02-01  Third", "  4  1997-02-01  Expiring  (expires 1997-02-10)"}));
    // The day after Expiring's last day, the first on which the trim may take it out.
    today = {1997, 2, 11};
    EXPECT_EQ(run({"trim", "--expired"}).out, "Removed 4  1997-02-01  Expiring\n");
    EXPECT_EQ(listed().size(), 3u);
}

TEST_F(ExpiryTest, ALastDayThatIsNoDayIsAUsageError) {
    // `said` is only a part of the message, looked for anywhere in stderr.
    const struct {
        std::vector<std::string> options;
        const char* said;
    } cases[] = {
        {{"--expires", "1997-02-30"}, "--expires takes a day of the calendar as YYYY-MM-DD, not '1997-02-30'"},
        {{"--expires", "02-01-1997"}, "--expires takes a day"},
        {{"--expires", ""}, "--expires takes a day"},
        {{"--days", "0"}, "--days counts from 1, today"},
        {{"--days", "x"}, "--days must be a whole number"},
        {{"--days", "2", "--expires", "1997-03-01"}, "give one"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.said);
        std::vector<std::string> arguments = {"post", "-s", "S"};
        arguments.insert(arguments.end(), c.options.begin(), c.options.end());
        auto result = run(arguments, "Body\n");
        // Status 2 marks a usage error.
        EXPECT_EQ(result.status, 2);
        EXPECT_NE(result.err.find(c.said), std::string::npos) << result.err;
    }
    // All the refused posts ran on the same folder, so one look after the loop shows that none of
    // them touched the news or started a file of last days.
    EXPECT_EQ(readFile("NEWS.TXT"), "Old news\r\n");
    EXPECT_FALSE(fs::exists("dezidu.exp"));
    // A leap day is a day.
    post("Leap", {"--expires", "2000-02-29"});
    // 2000 is a leap year because it divides by 400, so a rule that merely leaves out century
    // years would refuse this day.
    EXPECT_EQ(listed(), std::vector<std::string>{"  1  1997-02-01  Leap  (expires 2000-02-29)"});
}

// The last day goes in with the news files, in the same step: whatever call fails, the news
// files and dezidu.exp are all old or all new.
TEST_F(ExpiryTest, WhateverFailsTheNewsFilesAndTheLastDaysAreAllOldOrAllNew) {
    // Puts a last day on record beforehand, so the old state has a dezidu.exp with content that a
    // failed post must leave as it was.
    post("Before", {"--days", "3"});
    const std::vector<std::string> posting = {"post", "-s", "Expiring", "--days", "5"};
    const auto old = std::make_tuple(readFile("NEWS.TXT"), readFile("NEWS.ANS"), readFile("dezidu.exp"));
    CallCounts before, total;
    {
        // A run in which nothing fails counts the calls of each operation; these totals tell
        // forEachFailingCall which calls there are to fail.
        FaultyFileSystem counting;
        ASSERT_EQ(runOn(counting, posting, "Body\n").status, 0);
        for (Operation op : kEveryOperation) total[op] = counting.calls(op);
    }
    const auto posted = std::make_tuple(readFile("NEWS.TXT"), readFile("NEWS.ANS"), readFile("dezidu.exp"));
    // If posting left dezidu.exp as it was, the comparisons below could not tell old last days
    // from new ones.
    ASSERT_NE(std::get<2>(posted), std::get<2>(old));
    int failures = 0, recorded = 0;
    int runs = forEachFailingCall(before, total, [&](FaultyFileSystem& disk) {
        // Each run starts from the old state, since the run before it may have left the new one.
        writeFile("NEWS.TXT", std::get<0>(old));
        writeFile("NEWS.ANS", std::get<1>(old));
        writeFile("dezidu.exp", std::get<2>(old));
        auto result = runOn(disk, posting, "Body\n");
        bool failed = result.status != 0;
        // A failed post whose message names the next change is already recorded. It must end up as
        // the new state despite its status.
        bool committed = result.err.find("the next change of these news files") != std::string::npos;
        if (failed) {
            ++failures;
            recorded += committed;
            EXPECT_EQ(linesOf(result.err).size(), 1u) << result.err;
            // Two or three bulletins are fewer than 99, so this trim takes nothing out itself. It
            // runs without faults and completes a recorded post; one that was not recorded stays
            // undone.
            EXPECT_EQ(run({"trim", "--keep", "99"}).status, 0);  // the next change finishes it
        }
        auto now = std::make_tuple(readFile("NEWS.TXT"), readFile("NEWS.ANS"), readFile("dezidu.exp"));
        if (!failed || committed)
            EXPECT_EQ(now, posted);
        else
            EXPECT_EQ(now, old);
        EXPECT_EQ(folderContents(), (std::set<std::string>{"dezidu.cfg", "NEWS.TXT", "NEWS.ANS", "dezidu.exp", "tmp"}));
        EXPECT_TRUE(temporariesLeft().empty());
    });
    EXPECT_GT(runs, 0);
    // Together with the next check this shows that some runs failed before the change was recorded
    // and some after, so both outcomes were really tried.
    EXPECT_GT(failures, recorded);
    EXPECT_GT(recorded, 0);
}

}  // namespace
}  // namespace dezidu::testing
