// dezidu list, remove and trim on news files with bulletins of three settings above news written
// by hand.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>

#include "publish/readers/bulletin_index.hpp"
#include "support/fault_checks.hpp"
#include "support/faulty_file_system.hpp"
#include "publish/expected_news.hpp"
#include "publish/published_news.hpp"
#include "shell/command_runs.hpp"

namespace dezidu::testing {
namespace {

// What lies below the hand-written news: a byte 26 and a record after it, as editors of ANSI art
// leave them. Nothing of it is a bulletin, and every byte of it stays.
const std::string kTail = "\x1aSAUCE00 record\r\n";

class NewsCommandsTest : public CommandTest {
protected:
    void SetUp() override {
        CommandTest::SetUp();
        today = {1996, 2, 1};
        publishThreeBulletins();
        writeFile("NEWS.TXT", readFile("NEWS.TXT") + kTail);
        writeFile("NEWS.ANS", readFile("NEWS.ANS") + kTail);
        plain = readFile("NEWS.TXT");
        coloured = readFile("NEWS.ANS");
    }

    // The file without the bulletins numbered in `numbers` (from 1, newest first).
    static std::string without(const std::string& file, std::set<int> numbers) {
        auto index = indexBulletins(file);
        std::string kept;
        for (std::size_t i = 0; i < index.bulletins.size(); ++i)
            if (!numbers.count(static_cast<int>(i) + 1)) kept += file.substr(index.bulletins[i].offset, index.bulletins[i].length);
        return kept + file.substr(index.restOffset);
    }

    void expectUnchanged() {
        EXPECT_EQ(readFile("NEWS.TXT"), plain);
        EXPECT_EQ(readFile("NEWS.ANS"), coloured);
    }
    void expectWithout(std::set<int> numbers) {
        EXPECT_EQ(readFile("NEWS.TXT"), without(plain, numbers));
        EXPECT_EQ(readFile("NEWS.ANS"), without(coloured, numbers));
        EXPECT_EQ(folderContents(), (std::set<std::string>{"dezidu.cfg", "NEWS.TXT", "NEWS.ANS", "tmp"}));
        EXPECT_TRUE(temporariesLeft().empty());
    }

    // `file` with its three bulletins over and over, `times` times, in copy `changed` (from 0)
    // `from` replaced by `to`; the hand-written news and the tail below them.
    static std::string manyBulletins(const std::string& file, int times, int changed = -1, const std::string& from = "",
                                     const std::string& to = "") {
        auto index = indexBulletins(file);
        auto first = index.bulletins.front().offset;
        std::string three = file.substr(first, index.restOffset - first), news = file.substr(0, first);
        for (int i = 0; i < times; ++i) {
            if (i != changed) {
                news += three;
                continue;
            }
            auto copy = three;
            copy.replace(copy.find(from), from.size(), to);
            news += copy;
        }
        return news + file.substr(index.restOffset);
    }
    // Both files of many bulletins, as the fixture's.
    void useManyBulletins(int times, int changed = -1, const std::string& from = "", const std::string& to = "",
                          bool onlyPlain = false) {
        plain = manyBulletins(plain, times, changed, from, to);
        coloured = manyBulletins(coloured, times, onlyPlain ? -1 : changed, from, to);
        writeFile("NEWS.TXT", plain);
        writeFile("NEWS.ANS", coloured);
    }

    std::string plain, coloured;
};

// Whether the disk's log shows a write into the working file `name` (kept bytes written).
bool wroteInto(const FaultyFileSystem& disk, const std::string& name) {
    std::string fd;
    for (const auto& entry : disk.log()) {
        if (entry.rfind("open ", 0) == 0 && entry.find(name + " newExclusive -> ") != std::string::npos)
            fd = entry.substr(entry.rfind(' ') + 1);
        else if (!fd.empty() && entry.rfind("write " + fd + " ", 0) == 0)
            return true;
    }
    return false;
}

const char* const kListed =
    "  1  1996-01-30  Maintenance, 02:00\n"
    "  2  1995-11-02  New modem\n"
    "  3  1994-03-07  Board opens\n";

TEST_F(NewsCommandsTest, ListNumbersTheBulletinsNewestFirst) {
    auto listed = run({"list"});
    EXPECT_EQ(listed.status, 0) << listed.err;
    EXPECT_EQ(listed.out, kListed);
    EXPECT_EQ(listed.err, "");

    auto json = run({"list", "--json"});
    EXPECT_EQ(json.status, 0);
    EXPECT_EQ(json.out,
              "[\n"
              "  {\"number\": 1, \"date\": \"1996-01-30\", \"subject\": \"Maintenance, 02:00\", \"lines\": 3, \"expires\": null},\n"
              "  {\"number\": 2, \"date\": \"1995-11-02\", \"subject\": \"New modem\", \"lines\": 1, \"expires\": null},\n"
              "  {\"number\": 3, \"date\": \"1994-03-07\", \"subject\": \"Board opens\", \"lines\": 3, \"expires\": null}\n"
              "]\n");
    expectUnchanged();
}

TEST_F(NewsCommandsTest, ListShowsSubjectsInUtf8AndJsonQuotesThem) {
    publishOne({settingsOfYear(1996), "\"Caf\x82\" \\ \xB0", {"x"}, {1996, 2, 1}});
    EXPECT_EQ(linesOf(run({"list"}).out)[0], "  1  1996-02-01  \"Caf\xC3\xA9\" \\ \xE2\x96\x91");
    EXPECT_EQ(linesOf(run({"list", "--json"}).out)[1],
              "  {\"number\": 1, \"date\": \"1996-02-01\", \"subject\": \"\\\"Caf\xC3\xA9\\\" \\\\ \xE2\x96\x91\", \"lines\": 1, \"expires\": null},");
}

TEST_F(NewsCommandsTest, AnEmptyStackListsNothing) {
    writeFile("NEWS.TXT", kHandWrittenPlain);
    writeFile("NEWS.ANS", kHandWrittenAnsi);
    EXPECT_EQ(run({"list"}).out, "");
    EXPECT_EQ(run({"list", "--json"}).out, "[]\n");
}

TEST_F(NewsCommandsTest, RemoveTakesTheNumberedBulletinsOutOfBothFiles) {
    const struct {
        std::vector<std::string> arguments;
        std::set<int> removed;
        std::string printed;
    } cases[] = {
        {{"remove", "2"}, {2}, "Removed 2  1995-11-02  New modem\n"},
        {{"remove", "3", "1", "3"}, {1, 3},
         "Removed 1  1996-01-30  Maintenance, 02:00\nRemoved 3  1994-03-07  Board opens\n"},
        {{"remove", "1", "2", "3"}, {1, 2, 3},
         "Removed 1  1996-01-30  Maintenance, 02:00\nRemoved 2  1995-11-02  New modem\n"
         "Removed 3  1994-03-07  Board opens\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.arguments.size());
        writeFile("NEWS.TXT", plain);
        writeFile("NEWS.ANS", coloured);
        auto result = run(c.arguments);
        EXPECT_EQ(result.status, 0) << result.err;
        EXPECT_EQ(result.out, c.printed);
        EXPECT_EQ(result.err, "");
        expectWithout(c.removed);
    }
    EXPECT_EQ(readFile("NEWS.TXT"), kHandWrittenPlain + kTail);
    EXPECT_EQ(readFile("NEWS.ANS"), kHandWrittenAnsi + kTail);
}

// The bytes kept go into the working files as the reading passes them, each news file read once;
// where the quick reading cannot vouch for a bulletin (a line longer than it keeps), or one
// bulletin is longer than what the copy may hold while the reading runs ahead, the files are
// read again to copy what is kept. The news is the same either way.
TEST_F(NewsCommandsTest, RemoveReadsEachFileOnceWhereItCanAndTakesOutTheSameBytesEitherWay) {
    const std::string modem = "A 28.8k modem on line 2.";
    const struct {
        const char* name;
        int times, changed;
        std::string from, to;
        int removed;
        bool readOnce;
    } cases[] = {
        {"three bulletins", 1, -1, "", "", 2, true},
        {"many, the first taken out", 4000, -1, "", "", 1, true},
        {"many, one far down taken out", 4000, -1, "", "", 11000, true},
        {"a line longer than the quick reading keeps", 4000, 2000, "Back at 03:00.", std::string(70'000, 'x'), 11000, false},
        {"a bulletin longer than the copy holds", 100, 50, modem, repeated(modem + "\r\n", 160'000) + modem, 290, false},
    };
    const auto fixturePlain = plain, fixtureColoured = coloured;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        plain = fixturePlain;
        coloured = fixtureColoured;
        useManyBulletins(c.times, c.changed, c.from, c.to);
        FaultyFileSystem disk;
        auto result = runOn(disk, {"remove", std::to_string(c.removed)});
        EXPECT_EQ(result.status, 0) << result.err;
        EXPECT_EQ(result.err, "");
        expectWithout({c.removed});
        auto plainRead = disk.bytesReadFrom("NEWS.TXT"), colouredRead = disk.bytesReadFrom("NEWS.ANS");
        if (c.readOnce) {
            EXPECT_EQ(plainRead, static_cast<std::int64_t>(plain.size()));
            EXPECT_EQ(colouredRead, static_cast<std::int64_t>(coloured.size()));
        } else {
            EXPECT_GT(plainRead, static_cast<std::int64_t>(plain.size()));
            EXPECT_GT(colouredRead, static_cast<std::int64_t>(coloured.size()));
        }
    }
}

// Kept bytes are written while the files are read: when the files part further down, or a write
// of the copy fails, the news files keep their old content and no working file is left.
TEST_F(NewsCommandsTest, FilesThatPartOrAFailingWriteAfterKeptBytesWereWrittenChangeNothing) {
    const auto fixturePlain = plain, fixtureColoured = coloured;
    const struct {
        const char* name;
        bool parting;
        std::string error;
    } cases[] = {
        {"the files part far down", true, "the news files disagree at NEWS.TXT:"},
        {"the files part far down", true, "; nothing was changed"},
        {"a write of the copy fails", false, "(error 61)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        plain = fixturePlain;
        coloured = fixtureColoured;
        // The plain file's bulletin 10,502 has another subject.
        if (c.parting) useManyBulletins(4000, 3500, "New modem", "New modem!", /*onlyPlain*/ true);
        else useManyBulletins(4000);
        FaultyFileSystem disk;
        if (!c.parting) disk.failFor(Operation::write, "dezidu.ans", ENOSPC, 2);
        auto result = runOn(disk, {"remove", "1"});
        EXPECT_EQ(result.status, 1);
        EXPECT_EQ(linesOf(result.err).size(), 1u) << result.err;
        EXPECT_NE(result.err.find(c.error), std::string::npos) << result.err;
        EXPECT_TRUE(wroteInto(disk, "dezidu.ans")) << "no kept bytes were written before the failure";
        expectUnchanged();
        EXPECT_EQ(folderContents(), (std::set<std::string>{"dezidu.cfg", "NEWS.TXT", "NEWS.ANS", "tmp"}));
        EXPECT_TRUE(temporariesLeft().empty());
    }
}

TEST_F(NewsCommandsTest, RemovingABulletinThatIsNotThereChangesNothing) {
    auto result = run({"remove", "1", "4"});
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(linesOf(result.err),
              std::vector<std::string>{"dezidu: remove: there is no bulletin 4: the news files hold 3; nothing was changed"});
    EXPECT_EQ(result.out, "");
    expectUnchanged();
    EXPECT_TRUE(temporariesLeft().empty());
}

TEST_F(NewsCommandsTest, TrimKeepsTheNewestOrTheRecentOnes) {
    // Today is 1996-02-01: 1996-01-30 is 2 days before it, 1995-11-02 91 days, 1994-03-07 696.
    const struct {
        std::vector<std::string> arguments;
        std::set<int> removed;
    } cases[] = {
        {{"trim", "--keep", "1"}, {2, 3}},
        {{"trim", "--keep=2"}, {3}},
        {{"trim", "--keep", "0"}, {1, 2, 3}},
        {{"trim", "--days", "90"}, {2, 3}},
        {{"trim", "--days", "91"}, {3}},
        {{"trim", "--days", "1"}, {1, 2, 3}},
        {{"trim", "--days", "700", "--keep", "1"}, {2, 3}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.arguments));
        writeFile("NEWS.TXT", plain);
        writeFile("NEWS.ANS", coloured);
        auto result = run(c.arguments);
        EXPECT_EQ(result.status, 0) << result.err;
        EXPECT_EQ(linesOf(result.out).size(), c.removed.size());
        expectWithout(c.removed);
    }
}

// Many bulletins of long subjects taken out at once: more than are held to be told (a few MiB),
// the rest read again from the old file, one of them with a body line longer than a line the
// quick reading vouches for. Each is told once, in order, with its own date and subject.
TEST_F(NewsCommandsTest, TrimTellsEveryBulletinTakenOutHoweverManyAndHoweverLong) {
    for (int longOne : {20, 85}) {  // among those held, and among those read again
        SCOPED_TRACE(longOne);
        std::string many, manyColoured, told;
        const int count = 90;
        for (int n = 1; n <= count; ++n) {
            std::string subject = "Subject " + std::to_string(n) + " " + std::string(60000, static_cast<char>('a' + n % 26));
            std::string date = "0" + std::to_string(1 + n % 9) + "-1" + std::to_string(n % 10) + "-1995";
            std::string body = n == longOne ? std::string(70000, 'w') : "Body of " + std::to_string(n);
            auto block = [&](const std::string& colour) {
                return (colour.empty() ? kEqualsDashes : kColouredEqualsDashes) + "\r\n\r\n" + colour + "Subject : " + subject +
                       "\r\n" + colour + "Date    : " + date + "\r\n\r\n" + body + "\r\n\r\n" + colour + "Posted with Dezidu\r\n";
            };
            many += block("");
            manyColoured += block("\x1b[1;37m");
            told += "Removed " + std::to_string(n) + "  1995-0" + std::to_string(1 + n % 9) + "-1" + std::to_string(n % 10) +
                    "  " + subject + "\n";
        }
        writeFile("NEWS.TXT", many + kHandWrittenPlain);
        writeFile("NEWS.ANS", manyColoured + kHandWrittenAnsi);
        auto result = run({"trim", "--keep", "0"});
        EXPECT_EQ(result.status, 0) << result.err.substr(0, 300);
        EXPECT_TRUE(result.out == told) << result.out.size() << " bytes told, " << told.size() << " expected";
        EXPECT_EQ(readFile("NEWS.TXT"), kHandWrittenPlain);
        EXPECT_EQ(readFile("NEWS.ANS"), kHandWrittenAnsi);
    }
}

TEST_F(NewsCommandsTest, TrimWithNothingToTakeOutSaysSoAndLeavesTheFiles) {
    auto before = std::filesystem::last_write_time("NEWS.TXT");
    for (std::vector<std::string> arguments : {std::vector<std::string>{"trim", "--keep", "3"}, {"trim", "--days", "800"}}) {
        auto result = run(arguments);
        EXPECT_EQ(result.status, 0);
        EXPECT_EQ(result.out, "Nothing to take out; the news files are unchanged.\n");
        expectUnchanged();
    }
    EXPECT_EQ(std::filesystem::last_write_time("NEWS.TXT"), before);
    EXPECT_TRUE(temporariesLeft().empty());
}

TEST_F(NewsCommandsTest, FilesOutOfStepAreListedAsFarAsTheyAgreeAndNotChanged) {
    auto index = indexBulletins(coloured);
    coloured.erase(index.bulletins[1].offset, index.bulletins[1].length);  // edited by hand
    writeFile("NEWS.ANS", coloured);

    auto listed = run({"list"});
    EXPECT_EQ(listed.status, 1);
    EXPECT_EQ(listed.out, "  1  1996-01-30  Maintenance, 02:00\n");
    auto lines = linesOf(listed.err);
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0],
              "dezidu: list: the news files disagree at NEWS.TXT:13, NEWS.ANS:13: bulletin 2 (\"New modem\" of "
              "1995-11-02) has the subject \"New modem\" in NEWS.TXT and \"Board opens\" in NEWS.ANS");

    for (std::vector<std::string> arguments :
         {std::vector<std::string>{"remove", "1"}, {"trim", "--keep", "1"}, {"trim", "--days", "1"}}) {
        SCOPED_TRACE(arguments[0]);
        auto refused = run(arguments);
        EXPECT_EQ(refused.status, 1);
        EXPECT_EQ(linesOf(refused.err),
                  std::vector<std::string>{"dezidu: " + arguments[0] + ": " + lines[0].substr(14) + "; nothing was changed"});
        EXPECT_EQ(refused.out, "");
        expectUnchanged();
    }
    EXPECT_TRUE(temporariesLeft().empty());
}

// Takes out the footer line of bulletin `number`.
void dropFooter(std::string& file, int number) {
    std::size_t at = 0;
    for (int n = 0; n < number; ++n) at = file.find("Posted with Dezidu", at + 1);
    ASSERT_NE(at, std::string::npos);
    std::size_t start = file.rfind('\n', at) + 1;
    file.erase(start, file.find('\n', at) + 1 - start);
}

// Files damaged by hand, and what each command makes of them: check finds what makes the others
// refuse, list shows the bulletins as far as the files agree and refuses with the same words,
// remove, trim and post refuse and change nothing (post names check and repair), and repair from
// the file that can be read brings back the bulletins of the files as they were, after which
// check is clean and list lists them all; where neither file can be read, repair refuses. A
// column for each command.
TEST_F(NewsCommandsTest, DamagedFilesAreFoundByCheckAndRefusedByTheOthers) {
    const std::string first = "  1  1996-01-30  Maintenance, 02:00\n", second = "  2  1995-11-02  New modem\n";
    const struct {
        const char* damage;
        std::function<void(std::string& plain, std::string& ansi)> spoil;
        std::vector<std::string> checkFindings;  // the lines check prints before its count
        std::string listed;                      // what list prints before it refuses
        std::string refusal;                     // why list, remove, trim and post refuse
        const char* repairFrom;                  // the file repair works from; none: it refuses both
    } cases[] = {
        {"a body line gone from NEWS.TXT",
         [](std::string& p, std::string&) { p.erase(p.find("Back at 03:00.\r\n"), 16); },
         {"NEWS.TXT:7, NEWS.ANS:7: bulletin 1 (\"Maintenance, 02:00\" of 1996-01-30) has another body from here: "
          "\"  -- the sysop\" in NEWS.TXT, \"Back at 03:00.\" in NEWS.ANS"},
         "",
         "the news files disagree at NEWS.TXT:7, NEWS.ANS:7: bulletin 1 (\"Maintenance, 02:00\" of 1996-01-30) has "
         "another body from here: \"  -- the sysop\" in NEWS.TXT, \"Back at 03:00.\" in NEWS.ANS",
         "ansi"},
        {"the footer of bulletin 2 gone from both files",
         [](std::string& p, std::string& a) {
             dropFooter(p, 2);
             dropFooter(a, 2);
         },
         {"NEWS.TXT:11: bulletin 2 (\"New modem\" of 1995-11-02) does not close (its footer line is gone): from this line "
          "on the file cannot be read as bulletins",
          "NEWS.ANS:11: bulletin 2 (\"New modem\" of 1995-11-02) does not close (its footer line is gone): from this line "
          "on the file cannot be read as bulletins"},
         first,
         "NEWS.TXT:11: bulletin 2 (\"New modem\" of 1995-11-02) does not close (its footer line is gone): from this line "
         "on the file cannot be read as bulletins",
         nullptr},
        {"NEWS.ANS missing", [](std::string&, std::string&) { std::filesystem::remove("NEWS.ANS"); },
         {"NEWS.TXT:1, NEWS.ANS:1: bulletin 1 (\"Maintenance, 02:00\" of 1996-01-30) is only in NEWS.TXT: NEWS.ANS does "
          "not exist"},
         "",
         "the news files disagree at NEWS.TXT:1, NEWS.ANS:1: bulletin 1 (\"Maintenance, 02:00\" of 1996-01-30) is only "
         "in NEWS.TXT: NEWS.ANS does not exist",
         "plain"},
        {"bulletin 3 only in NEWS.TXT",
         [](std::string&, std::string& a) {
             auto third = indexBulletins(a).bulletins[2];
             a.erase(third.offset, third.length);
         },
         {"NEWS.TXT:19, NEWS.ANS:19: bulletin 3 (\"Board opens\" of 1994-03-07) is only in NEWS.TXT: NEWS.ANS holds 2 "
          "bulletins"},
         first + second,
         "the news files disagree at NEWS.TXT:19, NEWS.ANS:19: bulletin 3 (\"Board opens\" of 1994-03-07) is only in "
         "NEWS.TXT: NEWS.ANS holds 2 bulletins",
         "plain"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.damage);
        // Without the tail, which check reports on its own.
        std::string p = plain.substr(0, plain.size() - kTail.size()), a = coloured.substr(0, coloured.size() - kTail.size());
        c.spoil(p, a);
        writeFile("NEWS.TXT", p);
        if (fileExists("NEWS.ANS")) writeFile("NEWS.ANS", a);
        auto damaged = std::make_pair(readFile("NEWS.TXT"), fileExists("NEWS.ANS") ? readFile("NEWS.ANS") : "");

        auto checked = run({"check"});
        EXPECT_EQ(checked.status, 1);
        auto findings = linesOf(checked.out);
        ASSERT_FALSE(findings.empty());
        findings.pop_back();  // the count
        EXPECT_EQ(findings, c.checkFindings);

        auto listed = run({"list"});
        EXPECT_EQ(listed.status, 1);
        EXPECT_EQ(listed.out, c.listed);
        EXPECT_EQ(linesOf(listed.err), std::vector<std::string>{"dezidu: list: " + c.refusal});

        for (std::vector<std::string> arguments : {std::vector<std::string>{"remove", "1"}, {"trim", "--keep", "1"}}) {
            auto refused = run(arguments);
            EXPECT_EQ(refused.status, 1);
            EXPECT_EQ(linesOf(refused.err),
                      std::vector<std::string>{"dezidu: " + arguments[0] + ": " + c.refusal + "; nothing was changed"});
            EXPECT_EQ(refused.out, "");
        }
        auto posted = run({"post", "-s", "Refused"}, "Body\n");
        EXPECT_EQ(posted.status, 1);
        EXPECT_EQ(linesOf(posted.err),
                  std::vector<std::string>{"dezidu: post: the news files are out of step (" + c.refusal +
                                           "): 'dezidu check' shows where, 'dezidu repair --from plain' (or ansi) "
                                           "brings them back in step, --force posts anyway; nothing was posted"});
        EXPECT_EQ(std::make_pair(readFile("NEWS.TXT"), fileExists("NEWS.ANS") ? readFile("NEWS.ANS") : ""), damaged);
        EXPECT_TRUE(temporariesLeft().empty());
        // A dry run says what the post would refuse; with --force it shows the bulletin.
        auto dry = run({"post", "-s", "Refused", "--dry-run"}, "Body\n");
        EXPECT_EQ(dry.status, 1);
        EXPECT_EQ(dry.out, "");
        EXPECT_EQ(dry.err, posted.err);
        auto forced = run({"post", "-s", "Shown", "--dry-run", "--force"}, "Body\n");
        EXPECT_EQ(forced.status, 0) << forced.err;
        EXPECT_NE(forced.out.find("Shown"), std::string::npos) << forced.out;
        EXPECT_EQ(std::make_pair(readFile("NEWS.TXT"), fileExists("NEWS.ANS") ? readFile("NEWS.ANS") : ""), damaged);

        for (const char* from : {"plain", "ansi"}) {
            if (c.repairFrom && std::string(from) == c.repairFrom) continue;
            auto refused = run({"repair", "--from", from});
            // Repair from the damaged file: refused where it cannot be read, else it follows it.
            if (refused.status == 0) {
                EXPECT_EQ(run({"check"}).status, 0) << from;
                writeFile("NEWS.TXT", damaged.first);
                writeFile("NEWS.ANS", damaged.second);
                if (damaged.second.empty()) std::filesystem::remove("NEWS.ANS");
                continue;
            }
            EXPECT_EQ(refused.status, 1) << from;
            EXPECT_TRUE(linesOf(refused.err).size() == 1 && refused.err.find("; nothing was changed") != std::string::npos)
                << refused.err;
            EXPECT_EQ(std::make_pair(readFile("NEWS.TXT"), fileExists("NEWS.ANS") ? readFile("NEWS.ANS") : ""), damaged);
        }
        if (c.repairFrom) {
            auto repaired = run({"repair", "--from", c.repairFrom});
            EXPECT_EQ(repaired.status, 0) << repaired.err;
            auto checkedAfter = run({"check"});
            EXPECT_EQ(checkedAfter.status, 0) << checkedAfter.out;
            EXPECT_EQ(run({"list"}).out, kListed);
            EXPECT_EQ(readFile("NEWS.TXT"), plain.substr(0, plain.size() - kTail.size()));
            // A file made anew ends in the one empty line a first post leaves, not in the text
            // written by hand that was in the file gone.
            auto whole = coloured.substr(0, coloured.size() - kTail.size());
            if (damaged.second.empty()) whole = whole.substr(0, indexBulletins(whole).restOffset) + "\r\n";
            EXPECT_EQ(withoutColours(readFile("NEWS.ANS")), withoutColours(whole));
            EXPECT_EQ(run({"post", "-s", "Posted"}, "Body\n").status, 0);
        }
        writeFile("NEWS.TXT", plain);
        writeFile("NEWS.ANS", coloured);
    }
}

TEST_F(NewsCommandsTest, WithNoNewsFilesYetThereAreNoBulletins) {
    std::filesystem::remove("NEWS.TXT");
    std::filesystem::remove("NEWS.ANS");
    const struct {
        std::vector<std::string> arguments;
        std::string out;
    } cases[] = {
        {{"list"}, ""},
        {{"list", "--json"}, "[]\n"},
        {{"trim", "--keep", "50"}, "Nothing to take out; the news files are unchanged.\n"},
        {{"remove", "1"}, "There are no bulletins yet (no news file exists); nothing was changed.\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.arguments[0]);
        auto result = run(c.arguments);
        EXPECT_EQ(result.status, 0);
        EXPECT_EQ(result.out, c.out);
        EXPECT_EQ(result.err, "");
    }
    EXPECT_EQ(folderContents(), (std::set<std::string>{"dezidu.cfg", "tmp"}));
    EXPECT_TRUE(temporariesLeft().empty());
}

// `remove 2` once for each file operation it makes, that operation failing (once, and from then
// on). A run that fails says so in one line with the error number. Before the change is
// recorded both news files keep their old content; once it is, the next change of the news files
// (here a trim with nothing to take out) finishes it: both are then new. Nothing is left behind.
TEST_F(NewsCommandsTest, WhateverFailsBothNewsFilesAreOldOrBothNew) {
    const std::vector<std::string> remove = {"remove", "2"};
    CallCounts before, total;
    {
        FaultyFileSystem counting;
        ASSERT_EQ(runOn(counting, remove).status, 0);
        for (Operation op : kEveryOperation) total[op] = counting.calls(op);
    }
    const auto old = std::make_pair(plain, coloured);
    const auto removed = std::make_pair(without(plain, {2}), without(coloured, {2}));
    int failures = 0, recorded = 0;
    int runs = forEachFailingCall(before, total, [&](FaultyFileSystem& disk) {
        writeFile("NEWS.TXT", plain);
        writeFile("NEWS.ANS", coloured);
        auto result = runOn(disk, remove);
        bool failed = result.status != 0;
        bool committed = result.err.find("the next change of these news files") != std::string::npos;
        if (failed) {
            ++failures;
            recorded += committed;
            EXPECT_EQ(result.status, 1);
            EXPECT_EQ(linesOf(result.err).size(), 1u) << result.err;
            EXPECT_NE(result.err.find("(error "), std::string::npos) << result.err;
            EXPECT_EQ(run({"trim", "--keep", "99"}).status, 0);
        }
        auto now = std::make_pair(readFile("NEWS.TXT"), readFile("NEWS.ANS"));
        if (!failed || committed)
            EXPECT_EQ(now, removed);
        else
            EXPECT_EQ(now, old);
        EXPECT_EQ(folderContents(), (std::set<std::string>{"dezidu.cfg", "NEWS.TXT", "NEWS.ANS", "tmp"}));
        EXPECT_TRUE(temporariesLeft().empty());
    });
    EXPECT_GT(runs, 0);
    EXPECT_GT(failures, recorded);
    EXPECT_GT(recorded, 0);
}

}  // namespace
}  // namespace dezidu::testing
