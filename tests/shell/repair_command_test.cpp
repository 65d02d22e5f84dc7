// News files damaged by hand, one at a time: what post does with them, and dezidu repair from the
// file that is whole, which leaves check clean and list as it was before the damage; repair
// from the damaged file too, where that file can be read.
#include <gtest/gtest.h>

#include <functional>

#include "publish/published_news.hpp"
#include "publish/readers/bulletin_index.hpp"
#include "shell/command_runs.hpp"
#include "support/heap_use.hpp"
#include "support/settings_text.hpp"

namespace dezidu::testing {
namespace {

namespace fs = std::filesystem;

// The lines of a file, each with its line end.
std::vector<std::string> linesWithEnds(const std::string& file) {
    std::vector<std::string> lines;
    for (std::size_t at = 0; at < file.size();) {
        auto lf = file.find('\n', at);
        auto end = lf == std::string::npos ? file.size() : lf + 1;
        lines.push_back(file.substr(at, end - at));
        at = end;
    }
    return lines;
}

std::string joined(const std::vector<std::string>& lines) {
    std::string file;
    for (const auto& line : lines) file += line;
    return file;
}

// The file without the line that holds `text` after the line that holds `after`.
std::string withoutLine(const std::string& file, const std::string& text, const std::string& after = {}) {
    auto lines = linesWithEnds(file);
    std::size_t from = 0;
    if (!after.empty())
        while (from < lines.size() && lines[from].find(after) == std::string::npos) ++from;
    for (std::size_t i = from; i < lines.size(); ++i) {
        if (lines[i].find(text) == std::string::npos) continue;
        lines.erase(lines.begin() + static_cast<std::ptrdiff_t>(i));
        return joined(lines);
    }
    ADD_FAILURE() << "no line holds " << text;
    return file;
}

// Bulletin `number` (from 1) of the file, its block whole.
std::string bulletinOf(const std::string& file, int number) {
    auto index = indexBulletins(file);
    const auto& b = index.bulletins.at(static_cast<std::size_t>(number) - 1);
    return file.substr(b.offset, b.length);
}

enum class Damaged { plain, ansi };

struct Damage {
    const char* what;
    // The damaged file from the whole one; `plain` tells which of the two it is.
    std::function<std::optional<std::string>(const std::string& whole, bool plain)> damage;
    bool damagedFileReadable;  // repair from the damaged file itself works
    int bulletinsFromDamaged;  // the bulletins list shows after a repair from the damaged file
};

const std::string kExtra = "Extra";

const Damage kDamages[] = {
    {"a body line gone", [](const std::string& whole, bool) -> std::optional<std::string> {
         return withoutLine(whole, "Back at 03:00.");
     }, true, 3},
    {"the footer of a middle bulletin gone", [](const std::string& whole, bool) -> std::optional<std::string> {
         return withoutLine(whole, "Posted with Dezidu", "New modem");
     }, false, 0},
    {"the footer of the last bulletin gone", [](const std::string& whole, bool) -> std::optional<std::string> {
         return withoutLine(whole, "Posted with Dezidu", "Board opens");
     }, false, 0},
    {"the divider line of a middle bulletin edited", [](const std::string& whole, bool) -> std::optional<std::string> {
         // Its first byte becomes another: the line is no divider line.
         auto copy = whole;
         copy[copy.find(bulletinOf(whole, 2))] = 'x';
         return copy;
     }, false, 0},
    {"a whole bulletin gone", [](const std::string& whole, bool) -> std::optional<std::string> {
         auto block = bulletinOf(whole, 2);
         auto copy = whole;
         return copy.erase(copy.find(block), block.size());
     }, true, 2},
    {"a bulletin only in this file", [](const std::string& whole, bool) -> std::optional<std::string> {
         // The top bulletin again under another subject, on top.
         auto block = bulletinOf(whole, 1);
         auto at = block.find("Maintenance, 02:00");
         return block.replace(at, std::string("Maintenance, 02:00").size(), kExtra) + whole;
     }, true, 4},
    {"the file missing", [](const std::string&, bool) -> std::optional<std::string> { return std::nullopt; }, false,
     0},
};

class RepairTest : public CommandTest {
protected:
    void SetUp() override {
        CommandTest::SetUp();
        today = {1996, 2, 1};
        publishThreeBulletins();  // over text written by hand
        plain = readFile("NEWS.TXT");
        coloured = readFile("NEWS.ANS");
        listed = run({"list"}).out;
    }

    void restore() {
        writeFile("NEWS.TXT", plain);
        writeFile("NEWS.ANS", coloured);
    }

    // Damages one file; gives the damaged pair.
    std::pair<std::string, std::string> damage(const Damage& d, Damaged which) {
        restore();
        const char* name = which == Damaged::plain ? "NEWS.TXT" : "NEWS.ANS";
        auto damaged = d.damage(which == Damaged::plain ? plain : coloured, which == Damaged::plain);
        if (damaged) writeFile(name, *damaged);
        else fs::remove(name);
        return {fileExists("NEWS.TXT") ? readFile("NEWS.TXT") : "", fileExists("NEWS.ANS") ? readFile("NEWS.ANS") : ""};
    }

    // Whether the damage left the damaged file in place.
    static bool fileExistsBefore(const std::pair<std::string, std::string>& damaged, Damaged which) {
        return !(which == Damaged::plain ? damaged.first : damaged.second).empty();
    }

    void expectFiles(const std::pair<std::string, std::string>& files) {
        EXPECT_EQ(fileExists("NEWS.TXT") ? readFile("NEWS.TXT") : "", files.first);
        EXPECT_EQ(fileExists("NEWS.ANS") ? readFile("NEWS.ANS") : "", files.second);
    }

    void expectCheckClean() {
        auto check = run({"check"});
        EXPECT_EQ(check.status, 0) << check.out << check.err;
        EXPECT_NE(check.out.find("nothing found"), std::string::npos) << check.out;
    }

    std::string plain, coloured, listed;
};

// Every damage, in either file: post refuses the pair (a missing file beside one with bulletins
// too) until it is repaired, --force posts anyway; a dry run changes nothing; repair from the
// whole file brings back the pair as it was, byte for byte where the bulletin written again
// carries the colours of today's settings (the plain file, and the ANSI file's newest bulletin),
// its text everywhere.
TEST_F(RepairTest, FromTheWholeFileTheDamageOfEitherFileIsUndone) {
    for (const auto& d : kDamages) {
        for (auto which : {Damaged::plain, Damaged::ansi}) {
            SCOPED_TRACE(std::string(d.what) + (which == Damaged::plain ? " in NEWS.TXT" : " in NEWS.ANS"));
            auto damaged = damage(d, which);
            const char* from = which == Damaged::plain ? "ansi" : "plain";

            auto refused = run({"post", "-s", "Refused"}, "Body\n");
            EXPECT_EQ(refused.status, 1);
            auto lines = linesOf(refused.err);
            ASSERT_EQ(lines.size(), 1u) << refused.err;
            EXPECT_NE(lines[0].find("the news files are out of step"), std::string::npos) << lines[0];
            EXPECT_NE(lines[0].find("'dezidu check'"), std::string::npos) << lines[0];
            EXPECT_NE(lines[0].find("'dezidu repair"), std::string::npos) << lines[0];
            expectFiles(damaged);

            auto dry = run({"repair", "--from", from, "--dry-run"});
            EXPECT_EQ(dry.status, 0) << dry.err;
            EXPECT_NE(dry.out.find(which == Damaged::plain ? "NEWS.TXT: " : "NEWS.ANS: "), std::string::npos) << dry.out;
            EXPECT_TRUE(dry.out.ends_with("Nothing was changed (--dry-run).\n")) << dry.out;
            expectFiles(damaged);

            auto repaired = run({"repair", "--from", from});
            EXPECT_EQ(repaired.status, 0) << repaired.err;
            EXPECT_EQ(repaired.err, "");
            EXPECT_EQ(repaired.out, dry.out.substr(0, dry.out.rfind("Nothing was changed")) +
                                        "The news files are in step with " +
                                        (which == Damaged::plain ? "NEWS.ANS" : "NEWS.TXT") + " again.\n");
            expectCheckClean();
            EXPECT_EQ(run({"list"}).out, listed);
            // A file made anew holds the bulletins and the empty line a first post leaves: the
            // text written by hand below them was in the file that is gone.
            auto expected = [&](const std::string& whole, bool wasDamaged) {
                if (!wasDamaged || fileExistsBefore(damaged, which)) return whole;
                return whole.substr(0, indexBulletins(whole).restOffset) + "\r\n";
            };
            EXPECT_EQ(readFile("NEWS.TXT"), expected(plain, which == Damaged::plain));
            EXPECT_EQ(withoutColours(readFile("NEWS.ANS")), withoutColours(expected(coloured, which == Damaged::ansi)));
            // The newest bulletin, written again, has today's settings, which it was posted with.
            EXPECT_EQ(bulletinOf(readFile("NEWS.ANS"), 1), bulletinOf(coloured, 1));

            auto again = run({"repair", "--from", from});
            EXPECT_EQ(again.out, std::string("The news files are in step with ") +
                                     (which == Damaged::plain ? "NEWS.ANS" : "NEWS.TXT") + ": nothing to repair.\n");
            EXPECT_EQ(run({"post", "-s", "Posted"}, "Body\n").status, 0);
            EXPECT_EQ(linesOf(run({"list"}).out).size(), 4u);

            // --force posts on top of the damaged pair.
            damaged = damage(d, which);
            auto forced = run({"post", "--force", "-s", "Forced"}, "Body\n");
            EXPECT_EQ(forced.status, 0) << forced.err;
            EXPECT_NE(readFile(which == Damaged::plain ? "NEWS.ANS" : "NEWS.TXT").find("Subject : "), std::string::npos);
        }
    }
}

// Repair from the damaged file makes the other file like it, where it can be read as bulletins;
// where it cannot (a block that does not close, or no file at all), repair refuses and changes
// nothing.
TEST_F(RepairTest, FromTheDamagedFileTheOtherFollowsItOrRepairRefuses) {
    for (const auto& d : kDamages) {
        for (auto which : {Damaged::plain, Damaged::ansi}) {
            SCOPED_TRACE(std::string(d.what) + (which == Damaged::plain ? " in NEWS.TXT" : " in NEWS.ANS"));
            auto damaged = damage(d, which);
            const char* from = which == Damaged::plain ? "plain" : "ansi";
            auto repaired = run({"repair", "--from", from});
            if (!d.damagedFileReadable) {
                EXPECT_EQ(repaired.status, 1);
                auto lines = linesOf(repaired.err);
                ASSERT_EQ(lines.size(), 1u) << repaired.err;
                EXPECT_EQ(lines[0].rfind("dezidu: repair: NEWS.", 0), 0u) << lines[0];
                EXPECT_TRUE(lines[0].ends_with("; nothing was changed")) << lines[0];
                EXPECT_EQ(repaired.out, "");
                expectFiles(damaged);
                continue;
            }
            EXPECT_EQ(repaired.status, 0) << repaired.err;
            expectCheckClean();
            auto list = run({"list"});
            EXPECT_EQ(list.status, 0) << list.err;
            EXPECT_EQ(linesOf(list.out).size(), static_cast<std::size_t>(d.bulletinsFromDamaged)) << list.out;
            // The damaged file itself is not touched.
            EXPECT_EQ(readFile(which == Damaged::plain ? "NEWS.TXT" : "NEWS.ANS"),
                      which == Damaged::plain ? damaged.first : damaged.second);
            // The other keeps its text below the bulletins.
            EXPECT_TRUE(readFile(which == Damaged::plain ? "NEWS.ANS" : "NEWS.TXT")
                            .ends_with((which == Damaged::plain ? kHandWrittenAnsi : kHandWrittenPlain)));
        }
    }
}

TEST_F(RepairTest, ARepairFromAFileWithNoBulletinsTakesThemAllOutOfTheOther) {
    writeFile("NEWS.TXT", kHandWrittenPlain);
    auto repaired = run({"repair", "--from", "plain"});
    EXPECT_EQ(repaired.status, 0) << repaired.err;
    EXPECT_EQ(linesOf(repaired.out).size(), 4u) << repaired.out;  // three taken out, and the last line
    EXPECT_EQ(readFile("NEWS.ANS"), kHandWrittenAnsi);
    EXPECT_EQ(run({"list"}).out, "");
}

// With head = keep, the text above the bulletins of each file is its own and stays, also when the
// first bulletin below it is the one damaged.
TEST_F(RepairTest, WithAHeadKeptTheTextAboveTheBulletinsStaysInEachFile) {
    writeFile("dezidu.cfg", readFile("dezidu.cfg") + "head = keep\r\n");
    const std::string plainHead = "*** THE BOARD ***\r\n\r\n", colouredHead = "\x1b[1;35m*** THE BOARD ***\r\n\r\n";
    plain = plainHead + plain;
    coloured = colouredHead + coloured;
    restore();
    ASSERT_EQ(run({"list"}).out, listed);
    const struct {
        const char* what;
        Damaged which;
        std::string text, after;
    } cases[] = {
        {"the first bulletin's footer gone in the ANSI file", Damaged::ansi, "Posted with Dezidu", ""},
        {"a body line of the first bulletin gone in the plain file", Damaged::plain, "Back at 03:00.", ""},
        {"the last bulletin's footer gone in the plain file", Damaged::plain, "Posted with Dezidu", "Board opens"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        restore();
        const char* damaged = c.which == Damaged::plain ? "NEWS.TXT" : "NEWS.ANS";
        writeFile(damaged, withoutLine(readFile(damaged), c.text, c.after));
        auto before = readFile(damaged);
        auto fromDamaged = run({"repair", "--from", c.which == Damaged::plain ? "plain" : "ansi"});
        if (c.text == "Posted with Dezidu") {
            EXPECT_EQ(fromDamaged.status, 1) << fromDamaged.out;
            EXPECT_EQ(readFile(damaged), before);
        }
        restore();
        writeFile(damaged, before);
        auto repaired = run({"repair", "--from", c.which == Damaged::plain ? "ansi" : "plain"});
        EXPECT_EQ(repaired.status, 0) << repaired.err;
        EXPECT_EQ(readFile("NEWS.TXT"), plain);
        EXPECT_EQ(readFile("NEWS.ANS"), coloured);
        expectCheckClean();
        EXPECT_EQ(run({"list"}).out, listed);
    }
}

// A repair that was killed leaves its working folder, with a copy of the news in it: the next
// repair (as any other change) sweeps it away.
TEST_F(RepairTest, TheFolderOfAKilledRepairIsSweptAway) {
    auto left = temporaries_ / "dezidu-repair-Ab12Cd";
    fs::create_directory(left);
    fs::permissions(left, fs::perms::owner_all, fs::perm_options::replace);
    writeFile(left / "dezidu.ans", coloured);
    auto repaired = run({"repair", "--from", "plain"});
    EXPECT_EQ(repaired.status, 0) << repaired.err;
    EXPECT_FALSE(fs::exists(left));
    EXPECT_TRUE(temporariesLeft().empty());
}

TEST_F(RepairTest, UsageErrorsAndOneFileNamedTwice) {
    for (std::vector<std::string> arguments : {std::vector<std::string>{"repair"}, {"repair", "--from", "html"},
                                               {"repair", "--from"}, {"repair", "--from", "plain", "extra"}}) {
        auto result = run(arguments);
        EXPECT_EQ(result.status, 2) << result.err;
        EXPECT_EQ(result.out, "");
    }
    writeFile("dezidu.cfg", settingsBytes("NEWS.ANS", "NEWS.ANS"));
    auto one = run({"repair", "--from", "plain"});
    EXPECT_EQ(one.status, 0) << one.err;
    EXPECT_NE(one.out.find("nothing to bring in step"), std::string::npos) << one.out;
    EXPECT_EQ(readFile("NEWS.ANS"), coloured);
}

// Many megabytes of news are repaired in the same few pieces of memory: a bulletin missing at the
// top of the coloured file and one only it holds far down, every other byte kept.
TEST_F(RepairTest, LargeNewsIsRepairedInTheSameMemory) {
    auto first = [](const std::string& file) { return bulletinOf(file, 1); };
    const std::string plainBlock = first(plain), colouredBlock = first(coloured);
    auto numbered = [](std::string block, int number) {
        auto at = block.find("Maintenance, 02:00");
        return block.replace(at, std::string("Maintenance, 02:00").size(), "Bulletin " + std::to_string(number));
    };
    std::string bigPlain, bigColoured;
    int count = 0;
    for (; bigPlain.size() < (16u << 20); ++count) {
        bigPlain += numbered(plainBlock, count);
        if (count > 0) bigColoured += numbered(colouredBlock, count);
        if (count == 5000) bigColoured += numbered(colouredBlock, -1);
    }
    writeFile("NEWS.TXT", bigPlain + kHandWrittenPlain);
    writeFile("NEWS.ANS", bigColoured + kHandWrittenAnsi);
    std::size_t before = heapInUse();
    resetHeapPeak();
    auto repaired = run({"repair", "--from", "plain"});
    std::size_t peak = heapPeak() - before;
    EXPECT_EQ(repaired.status, 0) << repaired.err;
    EXPECT_EQ(linesOf(repaired.out).size(), 3u) << repaired.out;
    EXPECT_NE(repaired.out.find("bulletin 1 \"Bulletin 0\""), std::string::npos) << repaired.out;
    EXPECT_NE(repaired.out.find("\"Bulletin -1\""), std::string::npos) << repaired.out;
    EXPECT_EQ(readFile("NEWS.TXT"), bigPlain + kHandWrittenPlain);
    auto written = readFile("NEWS.ANS");
    EXPECT_EQ(withoutColours(written), withoutColours(bigPlain + kHandWrittenAnsi));
    EXPECT_EQ(written.substr(first(written).size()), bigColoured.substr(0, bigColoured.find(numbered(colouredBlock, -1))) +
                                                           bigColoured.substr(bigColoured.find(numbered(colouredBlock, -1)) +
                                                                              numbered(colouredBlock, -1).size()) +
                                                           kHandWrittenAnsi);
    // A few pieces and lines of each file, however large they are.
    EXPECT_LT(peak, 6u << 20);
}

}  // namespace
}  // namespace dezidu::testing
