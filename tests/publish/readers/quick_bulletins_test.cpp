// The quick reading of the news files against the careful one: on generated and hostile pairs of
// files, the rows read in step (every bulletin, every finding's words, lines and order, the end)
// are the same whichever reads them, and each file's quick reading gives the careful index's
// bulletins, stopping at its rest or where it cannot vouch for what follows.
#include "publish/readers/quick_bulletins.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>

#include "platform/files/file_reader.hpp"
#include "publish/expected_news.hpp"
#include "publish/readers/bulletins_in_step.hpp"
#include "publish/readers/line_reader.hpp"
#include "publish/readers/quick_feeds.hpp"

namespace dezidu {
namespace {

// A row as the visitor sees it, in words that compare.
struct SeenRow {
    int number = 0;
    std::vector<std::optional<IndexedBulletin>> bulletins;
    std::vector<bool> unclosed;
    std::vector<std::string> differences;
    BulletinIdentity identity;
    friend bool operator==(const SeenRow&, const SeenRow&) = default;
};

std::string findingWords(const NewsFinding& f) {
    return std::to_string(static_cast<int>(f.file)) + ":" + std::to_string(f.line) + " " +
           (f.other ? std::to_string(static_cast<int>(*f.other)) + ":" + std::to_string(f.otherLine) : "-") + " " +
           std::to_string(static_cast<int>(f.kind)) + " " + f.message;
}

struct Reading {
    std::vector<SeenRow> rows;
    StepEnd end;
};

// The files read in step, carefully (their bytes watched, which only the careful reading does)
// or as readInStep chooses; the visitor stops after `most` rows.
Reading readPair(std::string_view plain, std::string_view ansi, const SteppedOptions& options, bool careful,
                 int most = 1 << 30) {
    MemoryBytes p(plain), a(ansi);
    std::function<void(std::string_view)> watch;
    if (careful) watch = [](std::string_view) {};
    LineReader plainLines(p, watch), ansiLines(a, watch);
    const SteppedFile files[] = {{NewsFormatId::plain, "NEWS.TXT", false, &plainLines},
                                 {NewsFormatId::ansi, "NEWS.ANS", false, &ansiLines}};
    Reading reading;
    reading.end = readInStep(files, options, [&](const BulletinRow& row) {
        SeenRow seen;
        seen.number = row.number;
        for (const auto* b : row.bulletins) seen.bulletins.push_back(b ? std::optional(*b) : std::nullopt);
        seen.unclosed = row.unclosed;
        for (const auto& d : row.differences) seen.differences.push_back(findingWords(d));
        seen.identity = row.identity;
        reading.rows.push_back(std::move(seen));
        return static_cast<int>(reading.rows.size()) < most;
    });
    return reading;
}

void expectSameReadings(const std::string& plain, const std::string& ansi) {
    for (auto top : {NewsTop::bulletins, NewsTop::head}) {
        for (bool identities : {false, true}) {
            SCOPED_TRACE(std::string(top == NewsTop::head ? "below a head" : "from the top") +
                         (identities ? ", with identities" : ""));
            SteppedOptions options{top, identities};
            auto careful = readPair(plain, ansi, options, true);
            auto chosen = readPair(plain, ansi, options, false);
            ASSERT_EQ(chosen.rows.size(), careful.rows.size());
            for (std::size_t i = 0; i < careful.rows.size(); ++i) EXPECT_EQ(chosen.rows[i], careful.rows[i]) << "row " << i + 1;
            EXPECT_EQ(chosen.end.bulletins, careful.end.bulletins);
            EXPECT_EQ(chosen.end.stopped, careful.end.stopped);
            // A visitor that stops early stops both alike.
            auto stopped = readPair(plain, ansi, options, false, 2);
            auto stoppedCarefully = readPair(plain, ansi, options, true, 2);
            EXPECT_EQ(stopped.rows, stoppedCarefully.rows);
            EXPECT_EQ(stopped.end.bulletins, stoppedCarefully.end.bulletins);
            EXPECT_EQ(stopped.end.stopped, stoppedCarefully.end.stopped);
        }
    }
}

// Each file alone: the quick reading gives the index's bulletins, in order, and stops at its
// rest; or it stops earlier, short of a bulletin it cannot vouch for.
void expectQuickIndex(const std::string& file) {
    for (auto top : {NewsTop::bulletins, NewsTop::head}) {
        auto index = indexBulletins(file, top);
        MemoryBytes bytes(file);
        QuickBulletins quick(bytes, top, false);
        QuickBulletin b;
        std::size_t read = 0;
        while (quick.next(b)) {
            ASSERT_LT(read, index.bulletins.size());
            EXPECT_EQ(b.bulletin, index.bulletins[read]);
            ++read;
        }
        if (quick.atRest()) {
            EXPECT_EQ(read, index.bulletins.size());
            EXPECT_EQ(index.unclosedLine, 0);
        }
    }
}

// One file's quick reading, all it gives: each bulletin whole, and where it stops.
struct QuickReading {
    std::vector<QuickBulletin> bulletins;
    bool atRest = false;
};

bool operator==(const QuickBulletin& a, const QuickBulletin& b) {
    return a.bulletin == b.bulletin && a.body == b.body && a.identity == b.identity;
}

QuickReading readInOne(const std::string& file, NewsTop top, bool identities) {
    MemoryBytes bytes(file);
    QuickBulletins quick(bytes, top, identities);
    QuickReading reading;
    for (QuickBulletin b; quick.next(b);) reading.bulletins.push_back(b);
    reading.atRest = quick.atRest();
    return reading;
}

QuickReading readInParts(const std::string& file, NewsTop top, bool identities, const QuickSplit& split) {
    MemoryBytes bytes(file);
    ByteSource* sources[] = {&bytes};
    QuickFeeds feeds(sources, top, identities, split);
    QuickReading reading;
    while (const auto* b = feeds.next(0)) reading.bulletins.push_back(*b);
    reading.atRest = feeds.atRest(0);
    return reading;
}

// A file split into parts of many sizes, cut at every kind of place, read on one thread or
// several: the same bulletins, lines and stop as one reading from the start.
void expectPartsReadAsOne(const std::string& file) {
    for (auto top : {NewsTop::bulletins, NewsTop::head}) {
        for (bool identities : {false, true}) {
            auto whole = readInOne(file, top, identities);
            for (std::size_t partBytes : {1, 2, 5, 13, 40, 111, 400, 1500, 6000}) {
                if (file.size() / partBytes > 800) continue;  // a few hundred parts at most: each is handed over
                for (std::size_t threads : {1, 3}) {
                    SCOPED_TRACE(std::string(top == NewsTop::head ? "below a head" : "from the top") +
                                 (identities ? ", with identities" : "") + ", parts of " + std::to_string(partBytes) +
                                 " bytes on " + std::to_string(threads) + " threads");
                    auto parts = readInParts(file, top, identities, {partBytes, threads});
                    ASSERT_EQ(parts.bulletins.size(), whole.bulletins.size());
                    for (std::size_t i = 0; i < whole.bulletins.size(); ++i)
                        ASSERT_TRUE(parts.bulletins[i] == whole.bulletins[i])
                            << "bulletin " << i + 1 << " at " << whole.bulletins[i].bulletin.offset << ", line "
                            << whole.bulletins[i].bulletin.firstLine << " (" << parts.bulletins[i].bulletin.offset << ", line "
                            << parts.bulletins[i].bulletin.firstLine << " read in parts)";
                    EXPECT_EQ(parts.atRest, whole.atRest);
                }
            }
        }
    }
}

// The pieces generated files are made of: bulletins under several settings, spoiled at random.
class PairMaker {
public:
    // `most` bulletins at most; `calm`: a hostile body line is rare.
    explicit PairMaker(unsigned seed, int most = 8, bool calm = false) : random_(seed), most_(most), calm_(calm) {}

    std::pair<std::string, std::string> pair() {
        parting_ = !calm_ && chance(3);  // else both files hold the same bulletins
        std::string plain, ansi;
        if (chance(4)) {  // a head above the bulletins
            auto head = pick({"  THE BOARD\r\n\r\n", "\x1b[1;36mLogo\r\n", "Head\r\n\r\nSubject : x\r\n"});
            plain += head;
            ansi += head;
        }
        int bulletins = number(0, most_);
        for (int i = 0; i < bulletins; ++i) addBulletin(plain, ansi);
        if (chance(2)) {
            auto rest = pick({"Old news of the board.\r\n", "\r\n", "Hand\n", "\x1a" "SAUCE00", "last line without end"});
            plain += rest;
            ansi += rest;
        }
        return {plain, ansi};
    }

private:
    bool chance(int oneIn) { return std::uniform_int_distribution<int>(1, oneIn)(random_) == 1; }
    int number(int least, int most) { return std::uniform_int_distribution<int>(least, most)(random_); }
    std::string pick(std::initializer_list<const char*> choices) {
        return *(choices.begin() + number(0, static_cast<int>(choices.size()) - 1));
    }

    // A line of the body: mostly text; some hostile.
    std::string bodyLine(bool coloured) {
        switch (calm_ && !chance(20) ? 40 : number(0, 40)) {
        case 0: return "";
        case 1: return "Posted with Dezidu";
        case 2: return testing::kEqualsDashes;
        case 3: return "Subject : inside";
        case 4: return "Date    : 01-02-1995";
        case 5: return std::string(NewsLine::kKept + number(-2, 2), 'x');
        case 6: return coloured ? "x\r\x1b[0m" : "x\r";
        case 7: return "\x1b[2Jnot a colour";
        case 8: return coloured ? "\x1b[1;31mred\x1b[0m words" : "red words";
        case 9: return "\x1b[5";
        case 10: return "\r";
        default: return "Line " + std::to_string(number(0, 999)) + " of the body.";
        }
    }

    void addBulletin(std::string& plain, std::string& ansi) {
        auto both = [&](const std::string& p, const std::string& a) {
            std::string end = chance(6) ? "\n" : "\r\n";
            // Now and then the files part: a line only in one, another line end, or a line changed.
            if (parting_ && chance(40)) return;
            plain += p + end;
            ansi += (parting_ && chance(40) ? a + "!" : a) + (parting_ && chance(40) ? "\r\n" : end);
        };
        std::string colour = pick({"\x1b[1;31m", "\x1b[0;36m", ""});
        std::string divider = calm_ ? pick({"=-", "*", ""}) : pick({"=-", "*", "", "<>~"});
        if (divider == "=-") both(testing::kEqualsDashes, testing::repeated(colour + "=" + colour + "-", 39) + colour + "=");
        else if (divider == "<>~") both(testing::repeated("<>~", 39) + "<>", testing::repeated("<>~", 39) + "<>");
        else if (divider == "*") both(std::string(40, '*'), std::string(40, '*'));
        else both("", "");
        both("", "");
        std::string subject = !calm_ && chance(20) ? std::string(NewsLine::kKept, 's') : "Bulletin " + std::to_string(number(0, 99));
        both("Subject : " + subject, "\x1b[1;37mSubject : \x1b[1;32m" + subject);
        std::string date = !calm_ && chance(15) ? "13-01-1995" : "0" + std::to_string(number(1, 9)) + "-1" + std::to_string(number(0, 9)) + "-1996";
        both("Date    : " + date, "\x1b[1;37mDate    : \x1b[1;32m" + date);
        both("", "");
        int lines = number(calm_ ? 1 : 0, 5);  // a body of no lines does not close
        for (int i = 0; i < lines; ++i) {
            bool coloured = chance(2);
            auto line = bodyLine(coloured);
            std::string plainLine = line, ansiLine = line;
            if (line.find('\x1b') != std::string::npos) plainLine = withoutColours(line);
            if (i == 0 && chance(2)) ansiLine = "\x1b[0;36m" + ansiLine;
            both(plainLine, ansiLine);
        }
        if (!parting_ || !chance(6)) {  // else the footer is gone
            both("", "");
            both("Posted with Dezidu", "\x1b[1;33mPosted with Dezidu");
        }
    }

    std::mt19937 random_;
    int most_;
    bool calm_;
    bool parting_ = false;
};

TEST(QuickBulletins, ReadsInStepAsTheCarefulReadingOnGeneratedPairs) {
    int agreeing = 0, parting = 0;  // pairs of two bulletins or more that agree, and pairs that part
    for (unsigned seed = 1; seed <= 400; ++seed) {
        SCOPED_TRACE("seed " + std::to_string(seed));
        auto [plain, ansi] = PairMaker(seed).pair();
        expectSameReadings(plain, ansi);
        expectQuickIndex(plain);
        expectQuickIndex(ansi);
        if (HasFailure()) return;
        auto read = readPair(plain, ansi, {NewsTop::head, false}, true);
        bool parts = std::any_of(read.rows.begin(), read.rows.end(), [](const SeenRow& r) { return !r.differences.empty(); });
        parting += parts;
        agreeing += !parts && read.rows.size() >= 2;
    }
    // The generated pairs are of both kinds, often enough for the test to mean something.
    EXPECT_GT(agreeing, 80);
    EXPECT_GT(parting, 60);
}

// Hand-made cases at the edges of what the quick reading vouches for.
TEST(QuickBulletins, HostileFilesReadAsTheCarefulReadingReadsThem) {
    const std::string b = testing::kNewAscii.substr(0, testing::kNewAscii.size() - testing::kOldAscii.size());
    const std::string a = testing::kNewAnsi.substr(0, testing::kNewAnsi.size() - testing::kOldAnsi.size());
    auto lf = [](std::string text) {
        std::string out;
        for (char c : text)
            if (c != '\r') out += c;
        return out;
    };
    const struct {
        const char* what;
        std::string plain, ansi;
    } cases[] = {
        {"one bulletin each", b, a},
        {"line ends of LF alone in one file", lf(b), a},
        {"line ends of LF alone in both", lf(b + b), lf(a + a)},
        {"byte 26 inside the second bulletin", b + b.substr(0, 40) + "\x1a" + b, a + a},
        {"byte 26 right after the first", b + "\x1a" + b, a + "\x1a"},
        {"an unclosed block at the end", b + b.substr(0, b.size() - 20), a + a.substr(0, a.size() - 20)},
        {"a body line longer than is kept", b + b, a + a.substr(0, a.size() - 40) + std::string(NewsLine::kKept + 1, 'y') + a.substr(a.size() - 40)},
        {"colours between a CR and its LF", b + b, a + a.substr(0, a.size() - 40) + "x\r\x1b[0m\n" + a.substr(a.size() - 40)},
        {"the footer's text in the body", b + b, a + a},
        {"no bulletins", "Old news\r\n", "Old news\r\n"},
        {"nothing at all", "", ""},
        {"only one file", b + b, ""},
        {"a last line without its end", b + b.substr(0, b.size() - 2), a + a.substr(0, a.size() - 2)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        expectSameReadings(c.plain, c.ansi);
        expectQuickIndex(c.plain);
        expectQuickIndex(c.ansi);
    }
}

TEST(QuickFeeds, FilesReadInPartsGiveTheBulletinsOfOneReadingOnGeneratedFiles) {
    std::size_t bulletins = 0;
    for (unsigned seed = 1; seed <= 60; ++seed) {
        SCOPED_TRACE("seed " + std::to_string(seed));
        // Now and then another pair after the first, its head and rest between bulletins.
        auto [plain, ansi] = PairMaker(seed, 40, seed % 3 != 0).pair();
        if (seed % 4 == 0) {
            auto [p, a] = PairMaker(seed + 1000).pair();
            plain += p;
            ansi += a;
        }
        expectPartsReadAsOne(plain);
        expectPartsReadAsOne(ansi);
        if (HasFailure()) return;
        bulletins += readInOne(plain, NewsTop::head, false).bulletins.size();
    }
    EXPECT_GT(bulletins, 400u);  // the files hold enough bulletins to cut, read a long way
}

// Hand-made files whose parts begin where a reading from there finds other bulletins than one
// reading from the start.
TEST(QuickFeeds, PartsThatBeginInsideABulletinAreReadAgainFromWhereItEnds) {
    const std::string top = testing::kEqualsDashes + "\r\n\r\nSubject : S\r\nDate    : 01-02-1996\r\n\r\n";
    const std::string foot = "\r\n\r\nPosted with Dezidu\r\n";
    // An empty line is a divider too: this body begins with a heading of its own, which one
    // reading from the start takes for body lines (no empty line stands before its divider).
    const std::string emptyDivided = "\r\n\r\nSubject : Outer\r\nDate    : 01-02-1996\r\n\r\n"
                                     "\r\nSubject : Inner\r\nDate    : 03-04-1997\r\n\r\nbody" + foot;
    // A heading of an empty divider whose body's lines make a heading with the heading's last line,
    // a heading whose block does not close: a reading that begins there stops short.
    const std::string nested = "\r\n\r\nSubject : Outer\r\nDate    : 01-02-1996\r\n\r\n"
                               "\r\nSubject : Inner\r\nDate    : 03-04-1997\r\n\r\nPosted with Dezidu\r\n";
    const std::string plainBody = top + "one\r\ntwo" + foot;
    const std::string fakeDividers = top + testing::kEqualsDashes + "\r\nSubject : not a heading\r\n" +
                                     testing::kEqualsDashes + "\r\n\r\nSubject : x" + foot;
    const struct {
        const char* what;
        std::string file;
    } cases[] = {
        {"a heading inside a body", plainBody + emptyDivided + plainBody + emptyDivided + emptyDivided + plainBody},
        {"a heading inside a heading and its body", plainBody + nested + plainBody + nested + nested + plainBody + plainBody},
        {"dividers and labels inside bodies", plainBody + fakeDividers + plainBody + fakeDividers},
        {"line ends of LF alone and of CR CR LF", plainBody + "\n" + plainBody + "\r\r\n" + plainBody},
        {"byte 26 after a few", plainBody + plainBody + "\x1a" + plainBody},
        {"byte 26 inside a body", plainBody + plainBody.substr(0, plainBody.size() - 30) + "\x1a" + plainBody},
        {"a block that does not close", plainBody + plainBody + top + "no footer\r\n" + plainBody},
        {"a head and a rest by hand", "  THE BOARD\r\n\r\nSubject : x\r\n\r\n" + plainBody + plainBody + "Old news\r\n" + plainBody},
        {"a body line longer than is kept", plainBody + top + std::string(NewsLine::kKept + 5, 'y') + foot + plainBody},
        {"a long line that is kept", plainBody + top + std::string(NewsLine::kKept - 3, 'y') + foot + plainBody},
        {"a last line without its end", plainBody + plainBody.substr(0, plainBody.size() - 2)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        expectPartsReadAsOne(c.file);
    }
}

// Bodies that differ only where the digest must tell them apart.
TEST(QuickBulletins, BodiesAlikeOnlyColoursAsideAndLineEndsKept) {
    const std::string top = testing::kEqualsDashes + "\r\n\r\nSubject : S\r\nDate    : 01-02-1996\r\n\r\n";
    const std::string foot = "\r\n\r\nPosted with Dezidu\r\n";
    auto bulletin = [&](const std::string& body) { return top + body + foot; };
    const struct {
        std::string plain, ansi;
        bool alike;
    } cases[] = {
        {"ab\r\ncd", "\x1b[0;36mab\r\nc\x1b[1md", true},
        {"ab\r\ncd", "ab\ncd", false},
        {"ab\r\ncd", "abc\r\nd", false},
        {"ab\r\ncd", "ab\r\ncd\r\n", false},
        {"x\r\ny", "x\r\x1b[0m\ny", false},  // the CR is text in the one, the line end in the other
        {"x\r\r\ny", "x\r\x1b[0m\r\ny", true},
        {"\x1b[2J", "\x1b[2J", true},
        {"\x1b[1m", "", true},  // a body of one line, empty but for a colour
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.ansi);
        auto plain = bulletin(c.plain), ansi = bulletin(c.ansi);
        expectSameReadings(plain, ansi);
        auto read = readPair(plain, ansi, {}, false);
        ASSERT_EQ(read.rows.size(), 1u);
        EXPECT_EQ(read.rows[0].differences.empty(), c.alike);
    }
}

}  // namespace
}  // namespace dezidu
