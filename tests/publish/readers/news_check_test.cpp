// The health check of the news files: clean files give nothing, and each fault gives its finding
// at its line.
#include "publish/readers/news_check.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <random>

#include "platform/files/file_reader.hpp"
#include "publish/ansi_format.hpp"
#include "publish/news_files.hpp"
#include "publish/news_formats.hpp"
#include "publish/plain_format.hpp"
#include "publish/readers/bulletin_index.hpp"
#include "support/heap_use.hpp"
#include "publish/published_news.hpp"

namespace dezidu {
namespace {

using testing::MachineTest;
using testing::readFile;

// The file a finding is about as the check's JSON names it: a format, or "both".
std::string whereOf(const NewsFinding& f) { return f.other ? "both" : newsFormat(f.file).name(); }

// One line of text for each finding, in the order given. No findings give an empty string, so
// comparing with "" both tests for a clean file and prints what was found when it is not.
std::string describe(const std::vector<NewsFinding>& findings) {
    std::string text;
    for (const auto& f : findings)
        text += whereOf(f) + ":" + std::to_string(f.line) + ":" + std::to_string(f.otherLine) + ": " + findingName(f.kind) +
                ": " + f.message + "\n";
    return text;
}

// The plain file goes first and the ANSI file second. The cases rely on this: for a finding about
// both, `line` is the plain file's and `otherLine` the ANSI file's.
std::vector<NewsFinding> checkBoth(const std::string& plain, const std::string& ansi) {
    const NewsFileBytes files[] = {{&plainFormat(), plain}, {&ansiFormat(), ansi}};
    return checkNewsFiles(files);
}

// Changes the first occurrence only, in place. It returns nothing because ASSERT_NE can only be
// used in a void function; a missing `from` fails the test but does not stop the caller.
void replaceOnce(std::string& text, const std::string& from, const std::string& to) {
    auto at = text.find(from);
    ASSERT_NE(at, std::string::npos) << from;
    text.replace(at, from.size(), to);
}

// Three bulletins (lines 1-10, 11-18 and 19-28) over three lines of old news (29-31).
class NewsCheckTest : public MachineTest {
protected:
    void SetUp() override {
        testing::publishThreeBulletins(machine.files);
        plain = readFile("NEWS.TXT");
        ansi = readFile("NEWS.ANS");
    }
    std::string plain, ansi;
};

TEST_F(NewsCheckTest, FilesAsDezidusPublicationsLeaveThemAreClean) {
    EXPECT_EQ(describe(checkBoth(plain, ansi)), "");
    // A line of 79 columns is still clean, and so is a file ending in byte 26 alone.
    replaceOnce(ansi, "Old news: the board opens.", std::string(79, 'x'));
    // Here byte 26 stands after the last line end with nothing behind it. The same byte followed
    // by more text is a fault, as a case of the next test shows.
    EXPECT_EQ(describe(checkBoth(plain + "\x1a", ansi + "\x1a")), "");
}

// Each fault must give exactly one finding. That is why a bell or a form feed is put in the old
// news: in a bulletin's body of one file it would also make the bodies differ and give a second
// finding.
TEST_F(NewsCheckTest, EachFaultIsFoundAtItsLine) {
    const struct {
        const char* fault;
        std::function<void(std::string& plain, std::string& ansi)> spoil;
        const char* file;  // as whereOf names it
        // `ansiLine` is 0 where the finding is about one file, also when that file is the ANSI
        // one; its line is then in `line`.
        int line, ansiLine;
        FindingKind kind;
    } cases[] = {
        {"a line of 80 columns in the ANSI file",
         [](std::string&, std::string& a) { replaceOnce(a, "Old news: the board opens.", std::string(80, 'x')); },
         "ansi", 31, 0, FindingKind::wideLine},
        {"a line of 100 columns in the plain file",
         [](std::string& p, std::string&) { replaceOnce(p, "Welcome to the board!", std::string(100, 'x')); },
         "plain", 29, 0, FindingKind::wideLine},
        {"a bell in the plain old news",
         [](std::string& p, std::string&) { replaceOnce(p, "Welcome", "Welcome\x07"); },
         "plain", 29, 0, FindingKind::controlByte},
        {"a form feed in the ANSI old news",
         [](std::string&, std::string& a) { replaceOnce(a, "Welcome", "\x0cWelcome"); },
         "ansi", 29, 0, FindingKind::controlByte},
        {"a sequence callers' terminals do not share",
         [](std::string&, std::string& a) { replaceOnce(a, "Welcome", "\x1b[?25lWelcome"); },
         "ansi", 29, 0, FindingKind::skippedSequence},
        {"a byte 26 with more after it",
         [](std::string&, std::string& a) { a += "\x1aSAUCE00"; },
         "ansi", 32, 0, FindingKind::endOfFileMark},
        {"a byte 26 in the middle of the plain file",
         [](std::string& p, std::string&) { replaceOnce(p, "Welcome to the board!\r\n", "Welcome to the board!\r\n\x1a"); },
         "plain", 30, 0, FindingKind::endOfFileMark},
        {"a last line without its line end",
         [](std::string& p, std::string&) { p.resize(p.size() - 2); },
         "plain", 31, 0, FindingKind::noLineEnd},
        {"colours in the plain file",
         [](std::string& p, std::string&) { replaceOnce(p, "We are online.", "\x1b[1;31mWe are \x1b[0monline."); },
         "plain", 24, 0, FindingKind::ansiInPlain},
        {"pipe codes left as text in the plain file, one finding for the line",
         [](std::string& p, std::string&) { replaceOnce(p, "Welcome to the board!", "|15Welcome ||to the |24board|07!"); },
         "plain", 29, 0, FindingKind::pipeCode},
        {"a pipe code left as text in the ANSI file",
         [](std::string&, std::string& a) { replaceOnce(a, "Old news: the board opens.", "Old news: |04the board opens."); },
         "ansi", 31, 0, FindingKind::pipeCode},
        {"the oldest bulletin missing from the ANSI file",
         [](std::string&, std::string& a) {
             auto index = indexBulletins(a);
             a.erase(index.bulletins[2].offset, index.bulletins[2].length);
         },
         "both", 19, 19, FindingKind::bulletinCount},
        {"a body line gone from the plain file",
         [](std::string& p, std::string&) { replaceOnce(p, "Back at 03:00.\r\n", ""); },
         "both", 7, 7, FindingKind::bulletinBody},
        {"a body line gone from the ANSI file's last bulletin",
         [](std::string&, std::string& a) { replaceOnce(a, "Call 555-0199.\r\n", ""); },
         "both", 26, 26, FindingKind::bulletinBody},
        {"another subject in the ANSI file",
         [](std::string&, std::string& a) { replaceOnce(a, "New modem", "New modems"); },
         "both", 13, 13, FindingKind::bulletinSubject},
        {"another date in the plain file",
         [](std::string& p, std::string&) { replaceOnce(p, "03-07-1994", "03-08-1994"); },
         "both", 22, 22, FindingKind::bulletinDate},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.fault);
        std::string p = plain, a = ansi;
        c.spoil(p, a);
        auto findings = checkBoth(p, a);
        // An ASSERT, since the lines below read findings[0], which does not exist when nothing was
        // found.
        ASSERT_EQ(findings.size(), 1u) << describe(findings);
        EXPECT_EQ(whereOf(findings[0]), c.file);
        EXPECT_EQ(findings[0].line, c.line);
        EXPECT_EQ(findings[0].otherLine, c.ansiLine);
        EXPECT_EQ(findings[0].kind, c.kind);
        EXPECT_FALSE(findings[0].message.empty());
    }
}

TEST(NewsCheck, OneFindingForEachLineInTheOrderOfTheLines) {
    std::string file = "a\x07" "b\x07\x0c\r\n" + std::string(90, '=') + "\x1b[?7h\r\n\x1b[6n\x1b[6n\r\nend";
    auto findings = checkNewsFile(ansiFormat(), file);
    ASSERT_EQ(findings.size(), 6u) << describe(findings);
    EXPECT_EQ(findings[0].kind, FindingKind::controlByte);
    EXPECT_EQ(findings[0].line, 1);
    EXPECT_NE(findings[0].message.find("0x07, 0x0C"), std::string::npos) << findings[0].message;
    EXPECT_EQ(findings[1].kind, FindingKind::wideLine);
    EXPECT_EQ(findings[1].line, 2);
    EXPECT_EQ(findings[2].kind, FindingKind::skippedSequence);
    EXPECT_EQ(findings[2].line, 2);
    EXPECT_NE(findings[2].message.find("ESC[?7h"), std::string::npos) << findings[2].message;
    EXPECT_EQ(findings[3].line, 3);  // each skipped sequence on its own
    EXPECT_EQ(findings[4].line, 3);
    EXPECT_EQ(findings[5].kind, FindingKind::noLineEnd);
    EXPECT_EQ(findings[5].line, 4);
}

// Codes that a post made colours leave none behind; those posted as text are found.
TEST(NewsCheck, PipeCodesPostedAsColoursLeaveNothingToFind) {
    auto settings = testing::settingsOfYear(1996);
    auto heading = headingFor("Colours", {1996, 1, 30});
    // The codes in the first line are the ones that count as pipe codes when left as text. `|24`,
    // `|7` and `||` in the second line give no finding either way.
    const std::vector<std::string> body = {"|12Red |17|14on blue|16 ", "and |24, |7 and || as text"};
    for (const auto* format : newsFormats()) {
        SCOPED_TRACE(format->name());
        // The last argument decides whether the codes become colours: with true none are left to
        // find, with false they stay in the text.
        EXPECT_EQ(describe(checkNewsFile(*format, bulletinBlock(*format, settings, heading, body, {true}))), "");
        auto asText = checkNewsFile(*format, bulletinBlock(*format, settings, heading, body, {false}));
        ASSERT_EQ(asText.size(), 1u) << describe(asText);
        EXPECT_EQ(asText[0].kind, FindingKind::pipeCode);
        EXPECT_EQ(asText[0].line, 6);
        EXPECT_NE(asText[0].message.find("|12"), std::string::npos) << asText[0].message;
    }
}

// A file that has all a check finds, often: pipe codes and bars, control bytes, DEL, sequences
// (known, unknown, cut short), wide lines, lines without a CR, byte 26 with more after it.
std::string faultyFile(unsigned seed) {
    // Seeded, so a seed named in a failure makes the same file again when the test is rerun.
    std::mt19937 random(seed);
    // Both ends are included: upTo(3) gives 0, 1, 2 or 3.
    auto upTo = [&](int n) { return std::uniform_int_distribution<int>(0, n)(random); };
    // "\r\n" is listed twice to come up twice as often as another piece, which keeps the file
    // broken into many lines.
    static const char* const pieces[] = {"text ", "|07", "|2", "||12", "|99", "|", "\x07", "\x0c", "\x7f", "\t", "\r",
                                         "\x1b[1;31m", "\x1b[?7h", "\x1b[6n", "\x1b(B", "\x1b[12", "\x1b", "\x01\x02",
                                         "\r\n", "\r\n", "\n", "\x1b[0;34m=\x1b[0;34m-", "\xb0\xb1\xb2"};
    std::string bytes;
    while (bytes.size() < 3000) {
        // The range runs one past the last index on purpose. That extra value stands for no piece
        // but for a run of 0 to 120 `w`, long enough at times to make a line too wide; the check
        // below keeps it from indexing the array.
        int pick = upTo(static_cast<int>(std::size(pieces)));
        bytes += pick == static_cast<int>(std::size(pieces)) ? std::string(static_cast<std::size_t>(upTo(120)), 'w') : pieces[pick];
    }
    // Seeds divisible by 3 also get byte 26, from 0 to 500 bytes before the end. The file has at
    // least 3000 bytes by now, so the subtraction cannot wrap.
    if (seed % 3 == 0) bytes.insert(bytes.size() - static_cast<std::size_t>(upTo(500)), 1, kEndOfFileMark);
    return bytes;
}

// Its findings fed in pieces that end at `cuts`.
std::vector<NewsFinding> fedInPieces(const NewsFormat& format, const std::string& bytes, const std::vector<std::size_t>& cuts,
                                     FileCheck::Order order = FileCheck::Order::lines) {
    std::vector<NewsFinding> findings;
    // The callback adds to `findings` by reference, so `findings` is declared first and outlives
    // the check.
    FileCheck check(format, [&](const NewsFinding& f) { findings.push_back(f); }, order);
    std::size_t at = 0;
    for (std::size_t cut : cuts) {
        // `cuts` must rise and stay within the file, as each piece runs from the last cut to this
        // one. The view cuts the pieces without copying.
        check.feed(std::string_view(bytes).substr(at, cut - at));
        at = cut;
    }
    // What is left after the last cut: the whole file when there are no cuts, and an empty piece
    // when the last cut is the file's end.
    check.feed(std::string_view(bytes).substr(at));
    // That a last line has no line end can only be told once no more bytes will come, so findings
    // may still arrive here.
    check.finish();
    return findings;
}

// Each finding is turned into its own line before sorting, so two results compare equal when they
// hold the same findings, repeats counted, in whatever order.
std::string sorted(const std::vector<NewsFinding>& findings) {
    std::vector<std::string> lines;
    for (const auto& f : findings) lines.push_back(describe({f}));
    std::sort(lines.begin(), lines.end());
    std::string text;
    for (const auto& line : lines) text += line;
    return text;
}

// The quick passes over whole lines (and over whole pieces, in any order) against the bytes fed
// one at a time: the same findings. Fed as the reader of lines hands them, they also come in the
// same order as fed whole.
TEST(NewsCheck, AFileFindsTheSameHoweverItsBytesAreHandedIn) {
    for (unsigned seed = 1; seed <= 40; ++seed) {
        auto bytes = faultyFile(seed);
        std::vector<std::size_t> lines, everyByte, pieces;
        // Cuts one past each LF, so a piece is one line with its end: "a\nb\n" is cut at 2 and 4.
        // The loop's ++at moves the next search beyond the LF just found.
        for (std::size_t at = 0; (at = bytes.find('\n', at)) != std::string::npos; ++at) lines.push_back(at + 1);
        for (std::size_t at = 1; at < bytes.size(); ++at) everyByte.push_back(at);
        std::mt19937 random(seed);
        // Steps of 1 to 100 bytes, so cuts also fall inside sequences, pipe codes and between a CR
        // and its LF.
        for (std::size_t at = 1; at < bytes.size(); at += 1 + random() % 100) pieces.push_back(at);
        for (const auto* format : newsFormats()) {
            SCOPED_TRACE(std::to_string(seed) + " " + format->name());
            auto whole = fedInPieces(*format, bytes, {});
            // Guards the comparisons below: two readings that both found next to nothing would
            // agree without proving much.
            EXPECT_GT(whole.size(), 20u);
            // Compared unsorted, as pieces that are whole lines must keep the order too; the
            // comparisons below ask only for the same findings.
            EXPECT_EQ(describe(fedInPieces(*format, bytes, lines)), describe(whole));
            EXPECT_EQ(sorted(fedInPieces(*format, bytes, everyByte)), sorted(whole));
            EXPECT_EQ(sorted(fedInPieces(*format, bytes, pieces)), sorted(whole));
            // In any order, the pieces read whole: the same findings.
            EXPECT_EQ(sorted(fedInPieces(*format, bytes, {}, FileCheck::Order::any)), sorted(whole));
            EXPECT_EQ(sorted(fedInPieces(*format, bytes, pieces, FileCheck::Order::any)), sorted(whole));
        }
    }
}

TEST(NewsCheck, SequencesInThePlainFileAreNamedOncePerLine) {
    auto findings = checkNewsFile(plainFormat(), "\x1b[1;31mRed\x1b[0m\r\nplain\r\n\x1b(B\r\n");
    ASSERT_EQ(findings.size(), 2u) << describe(findings);
    EXPECT_EQ(findings[0].line, 1);
    // The space after the sequence is part of what is looked for, so the name must end there. The
    // line's second sequence, ESC[0m, gets no finding of its own.
    EXPECT_NE(findings[0].message.find("ESC[1;31m "), std::string::npos) << findings[0].message;
    EXPECT_EQ(findings[1].line, 3);
    EXPECT_NE(findings[1].message.find("ESC(B "), std::string::npos) << findings[1].message;
}

}  // namespace
}  // namespace dezidu

namespace dezidu {
namespace {

// A piece of bytes over and over, never held whole; read again from its start when asked.
class Repeated : public ByteSource {
public:
    Repeated(std::string piece, std::size_t times) : piece_(std::move(piece)), times_(times), left_(times) {}
    std::size_t read(char* buffer, std::size_t count) override {
        std::size_t n = 0;
        // Hands out whole pieces only: with a piece of 3 bytes and room for 10 it returns 9. With
        // room for less than one piece it returns 0, which reads as the end, so a piece must fit
        // the reader's buffer.
        while (left_ > 0 && count - n >= piece_.size()) {
            std::copy(piece_.begin(), piece_.end(), buffer + n);
            n += piece_.size();
            --left_;
        }
        return n;
    }
    // Another offset than 0 is reported as a failure but still starts the pieces again. The tests
    // read `rewinds` to learn how often a file was gone through a second time.
    void seek(std::int64_t offset) override {
        if (offset != 0) ADD_FAILURE() << "the check reads each file straight through";
        left_ = times_;
        ++rewinds;
    }
    int rewinds = 0;

private:
    std::string piece_;
    std::size_t times_, left_;
};

TEST(NewsCheck, HostileFilesAreCheckedInTheSameMemoryWhateverTheirSize) {
    const struct {
        const char* input;
        std::string piece;
        bool findings;  // one or more for each piece
    } cases[] = {
        {"moves far down", "\x1b[99B", false},
        {"line feeds", std::string(1024, '\n'), false},
        {"one endless line", std::string(1024, 'x'), false},
        {"a bell on every line", "\x07\r\n", true},
        {"sequences callers do not share", "\x1b[?7h", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.input);
        // Rounded down: the 5 bytes of "\x1b[99B" go 1677721 times into 8388608, and a piece of
        // 1024 bytes 8192 times.
        std::size_t times = (8u << 20) / c.piece.size();  // 8 MiB in each file
        Repeated plain(c.piece, times), ansi(c.piece, times);
        std::size_t found = 0;
        // Taken after the sources are made and just before the peak is reset, so the difference
        // below is what the check itself adds.
        std::size_t before = testing::heapInUse();
        testing::resetHeapPeak();
        const CheckedNews files[] = {{&plainFormat(), &plain, "NEWS.TXT"}, {&ansiFormat(), &ansi, "NEWS.ANS"}};
        // The findings are only counted. Keeping them would use memory that grows with the file,
        // and the limit below would then measure the test instead of the check.
        checkNewsSources(files, NewsTop::bulletins, [&](const NewsFinding&) { ++found; });
        // A few buffers and lines, however much there is to read and to tell.
        EXPECT_LT(testing::heapPeak() - before, 2u << 20);
        if (c.findings) {
            EXPECT_GE(found, times);
        }
        // Once straight through; and once more, line by line, where there is something to tell
        // (or where the quick reading cannot vouch for what it reads).
        if (c.findings) {
            EXPECT_EQ(plain.rewinds, 1);
        }
        // Inputs without findings may be read once or twice; more than one rewind is wrong for all
        // of them.
        EXPECT_LE(plain.rewinds, 1);
        // The two files are compared with each other, so when one is read again the other must be
        // too.
        EXPECT_EQ(ansi.rewinds, plain.rewinds);
    }
}

// Files with nothing to tell are read once, straight through; one fault, anywhere, has them read
// again line by line, and it is told as it would be.
TEST(NewsCheck, FilesWithNothingToTellAreReadOnce) {
    auto settings = testing::settingsOfYear(1996);
    auto heading = headingFor("Once", {1996, 1, 30});
    const std::vector<std::string> body = {"a line of news", "and another"};
    std::string plainBlock = bulletinBlock(plainFormat(), settings, heading, body, {true});
    std::string ansiBlock = bulletinBlock(ansiFormat(), settings, heading, body, {true});
    for (bool fault : {false, true}) {
        SCOPED_TRACE(fault ? "a bell in the last bulletin" : "clean");
        constexpr std::size_t kBulletins = 5000;
        // The ANSI file has one block fewer here because its last one comes from `last`, which
        // brings both files to 5000 bulletins.
        Repeated plain(plainBlock, kBulletins), ansi(ansiBlock, kBulletins - 1);
        std::string last = ansiBlock;
        if (fault) replaceOnce(last, "another", "an\x07other");
        // Made after the fault is put in, so that it hands out the spoiled text.
        MemoryBytes lastBytes(last);
        // Joins two sources into one: the repeated blocks first, then the last block. It holds
        // references, so both must outlive it.
        class Then : public ByteSource {
        public:
            Then(Repeated& first, MemoryBytes& second) : first_(first), second_(second) {}
            std::size_t read(char* buffer, std::size_t count) override {
                std::size_t n = first_.read(buffer, count);
                // A 0 from the first source is taken as its end, and from then on the second one
                // answers. One read never mixes bytes of the two.
                return n > 0 ? n : second_.read(buffer, count);
            }
            void seek(std::int64_t offset) override {
                // Passing the offset on lets Repeated count the rewind and report any offset but
                // 0, so `ansi.rewinds` stands for the joined file.
                first_.seek(offset);
                second_.seek(0);
            }

        private:
            Repeated& first_;
            MemoryBytes& second_;
        } ansiThenLast(ansi, lastBytes);
        std::vector<NewsFinding> findings;
        const CheckedNews files[] = {{&plainFormat(), &plain, "NEWS.TXT"}, {&ansiFormat(), &ansiThenLast, "NEWS.ANS"}};
        auto bulletins = checkNewsSources(files, NewsTop::bulletins, [&](const NewsFinding& f) { findings.push_back(f); });
        EXPECT_EQ(bulletins, (std::vector<int>{kBulletins, kBulletins}));
        // The fault is in the ANSI file alone, yet the plain file is read again as well.
        EXPECT_EQ(plain.rewinds, fault ? 1 : 0);
        EXPECT_EQ(ansi.rewinds, fault ? 1 : 0);
        // The bell's line is read before the bulletin's bodies are compared.
        ASSERT_EQ(findings.size(), fault ? 2u : 0u) << describe(findings);
        if (!fault) continue;
        EXPECT_EQ(findings[0].kind, FindingKind::controlByte);
        // The bell also makes the ANSI body differ from the plain one, hence the second finding
        // for a single changed byte.
        EXPECT_EQ(findings[1].kind, FindingKind::bulletinBody);
    }
}

}  // namespace
}  // namespace dezidu
