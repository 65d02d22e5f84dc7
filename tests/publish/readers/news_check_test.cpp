// The health check of the news files: clean files give nothing, and each fault gives its finding
// at its line.
#include "publish/readers/news_check.hpp"

#include <gtest/gtest.h>

#include <functional>

#include "publish/ansi_format.hpp"
#include "publish/news_files.hpp"
#include "publish/news_formats.hpp"
#include "publish/plain_format.hpp"
#include "publish/readers/bulletin_index.hpp"
#include "publish/published_news.hpp"

namespace dezidu {
namespace {

using testing::MachineTest;
using testing::readFile;

// The file a finding is about as the check's JSON names it: a format, or "both".
std::string whereOf(const NewsFinding& f) { return f.other ? "both" : newsFormat(f.file).name(); }

std::string describe(const std::vector<NewsFinding>& findings) {
    std::string text;
    for (const auto& f : findings)
        text += whereOf(f) + ":" + std::to_string(f.line) + ":" + std::to_string(f.otherLine) + ": " + f.kind + ": " +
                f.message + "\n";
    return text;
}

std::vector<NewsFinding> checkBoth(const std::string& plain, const std::string& ansi) {
    const NewsFileBytes files[] = {{&plainFormat(), plain}, {&ansiFormat(), ansi}};
    return checkNewsFiles(files);
}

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
    EXPECT_EQ(describe(checkBoth(plain + "\x1a", ansi + "\x1a")), "");
}

TEST_F(NewsCheckTest, EachFaultIsFoundAtItsLine) {
    const struct {
        const char* fault;
        std::function<void(std::string& plain, std::string& ansi)> spoil;
        const char* file;  // as whereOf names it
        int line, ansiLine;
        const char* kind;
    } cases[] = {
        {"a line of 80 columns in the ANSI file",
         [](std::string&, std::string& a) { replaceOnce(a, "Old news: the board opens.", std::string(80, 'x')); },
         "ansi", 31, 0, "wide-line"},
        {"a line of 100 columns in the plain file",
         [](std::string& p, std::string&) { replaceOnce(p, "Welcome to the board!", std::string(100, 'x')); },
         "plain", 29, 0, "wide-line"},
        {"a bell in the plain body",
         [](std::string& p, std::string&) { replaceOnce(p, "Back at 03:00.", "Back at 03:00.\x07"); },
         "plain", 7, 0, "control-byte"},
        {"a form feed in the ANSI old news",
         [](std::string&, std::string& a) { replaceOnce(a, "Welcome", "\x0cWelcome"); },
         "ansi", 29, 0, "control-byte"},
        {"a sequence callers' terminals do not share",
         [](std::string&, std::string& a) { replaceOnce(a, "A 28.8k", "\x1b[?25lA 28.8k"); },
         "ansi", 16, 0, "skipped-sequence"},
        {"a byte 26 with more after it",
         [](std::string&, std::string& a) { a += "\x1aSAUCE00"; },
         "ansi", 32, 0, "end-of-file-mark"},
        {"a byte 26 in the middle of the plain file",
         [](std::string& p, std::string&) { replaceOnce(p, "Welcome to the board!\r\n", "Welcome to the board!\r\n\x1a"); },
         "plain", 30, 0, "end-of-file-mark"},
        {"a last line without its line end",
         [](std::string& p, std::string&) { p.resize(p.size() - 2); },
         "plain", 31, 0, "no-line-end"},
        {"colours in the plain file",
         [](std::string& p, std::string&) { replaceOnce(p, "We are online.", "\x1b[1;31mWe are \x1b[0monline."); },
         "plain", 24, 0, "ansi-in-plain"},
        {"pipe codes left as text in the plain file, one finding for the line",
         [](std::string& p, std::string&) { replaceOnce(p, "Welcome to the board!", "|15Welcome ||to the |24board|07!"); },
         "plain", 29, 0, "pipe-code"},
        {"a pipe code left as text in the ANSI file",
         [](std::string&, std::string& a) { replaceOnce(a, "Old news: the board opens.", "Old news: |04the board opens."); },
         "ansi", 31, 0, "pipe-code"},
        {"the oldest bulletin missing from the ANSI file",
         [](std::string&, std::string& a) {
             auto index = indexBulletins(a);
             a.erase(index.bulletins[2].offset, index.bulletins[2].length);
         },
         "both", 0, 0, "bulletin-count"},
        {"another subject in the ANSI file",
         [](std::string&, std::string& a) { replaceOnce(a, "New modem", "New modems"); },
         "both", 13, 13, "bulletin-subject"},
        {"another date in the plain file",
         [](std::string& p, std::string&) { replaceOnce(p, "03-07-1994", "03-08-1994"); },
         "both", 22, 22, "bulletin-date"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.fault);
        std::string p = plain, a = ansi;
        c.spoil(p, a);
        auto findings = checkBoth(p, a);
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
    EXPECT_EQ(findings[0].kind, "control-byte");
    EXPECT_EQ(findings[0].line, 1);
    EXPECT_NE(findings[0].message.find("0x07, 0x0C"), std::string::npos) << findings[0].message;
    EXPECT_EQ(findings[1].kind, "wide-line");
    EXPECT_EQ(findings[1].line, 2);
    EXPECT_EQ(findings[2].kind, "skipped-sequence");
    EXPECT_EQ(findings[2].line, 2);
    EXPECT_NE(findings[2].message.find("ESC[?7h"), std::string::npos) << findings[2].message;
    EXPECT_EQ(findings[3].line, 3);  // each skipped sequence on its own
    EXPECT_EQ(findings[4].line, 3);
    EXPECT_EQ(findings[5].kind, "no-line-end");
    EXPECT_EQ(findings[5].line, 4);
}

// Codes that a post made colours leave none behind; those posted as text are found.
TEST(NewsCheck, PipeCodesPostedAsColoursLeaveNothingToFind) {
    auto settings = testing::settingsOfYear(1996);
    auto heading = headingFor("Colours", {1996, 1, 30});
    const std::vector<std::string> body = {"|12Red |17|14on blue|16 ", "and |24, |7 and || as text"};
    for (const auto* format : newsFormats()) {
        SCOPED_TRACE(format->name());
        EXPECT_EQ(describe(checkNewsFile(*format, bulletinBlock(*format, settings, heading, body, {true}))), "");
        auto asText = checkNewsFile(*format, bulletinBlock(*format, settings, heading, body, {false}));
        ASSERT_EQ(asText.size(), 1u) << describe(asText);
        EXPECT_EQ(asText[0].kind, "pipe-code");
        EXPECT_EQ(asText[0].line, 6);
        EXPECT_NE(asText[0].message.find("|12"), std::string::npos) << asText[0].message;
    }
}

TEST(NewsCheck, SequencesInThePlainFileAreNamedOncePerLine) {
    auto findings = checkNewsFile(plainFormat(), "\x1b[1;31mRed\x1b[0m\r\nplain\r\n\x1b(B\r\n");
    ASSERT_EQ(findings.size(), 2u) << describe(findings);
    EXPECT_EQ(findings[0].line, 1);
    EXPECT_NE(findings[0].message.find("ESC[1;31m "), std::string::npos) << findings[0].message;
    EXPECT_EQ(findings[1].line, 3);
    EXPECT_NE(findings[1].message.find("ESC(B "), std::string::npos) << findings[1].message;
}

}  // namespace
}  // namespace dezidu
