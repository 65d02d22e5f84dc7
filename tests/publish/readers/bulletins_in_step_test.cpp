// The news files read in step: where they part, what differs there, and the line in each file.
#include "publish/readers/bulletins_in_step.hpp"

#include <gtest/gtest.h>

#include "platform/files/file_reader.hpp"
#include "publish/readers/line_reader.hpp"
#include "publish/published_news.hpp"

namespace dezidu {
namespace {

using testing::MachineTest;
using testing::readFile;

// The first pair whose bulletins differ, and how: its number (0 when the files agree).
struct Parting {
    int number = 0;
    // Takes the front entry of the pair's differences, so further ones in the same pair are
    // dropped; it stays as default-made when the files agree.
    NewsFinding difference;
    int bulletins = 0;  // pairs read
};

// Reads both texts from memory and ends at the first pair with a difference. The plain file is
// listed first, and findings about both files are expected with its line in `line` and the ANSI
// file's in `otherLine`.
Parting partingOf(std::string_view plain, std::string_view ansi) {
    MemoryBytes p(plain), a(ansi);
    LineReader plainLines(p), ansiLines(a);
    // Holds pointers to the line readers, which read from `p` and `a`, so all four must live until
    // readInStep returns.
    const SteppedFile files[] = {{NewsFormatId::plain, "NEWS.TXT", false, &plainLines},
                                 {NewsFormatId::ansi, "NEWS.ANS", false, &ansiLines}};
    Parting parting;
    readInStep(files, {}, [&](const BulletinRow& pair) {
        // Counted before the check for differences, so the pair that parts is included: files that
        // part at their first pair give 1, not 0.
        ++parting.bulletins;
        // The visitor's answer steers the reading: true asks for the next pair, false ends it.
        if (pair.differences.empty()) return true;
        parting.number = pair.number;
        parting.difference = pair.differences.front();
        return false;
    });
    return parting;
}

void replaceOnce(std::string& text, const std::string& from, const std::string& to) {
    auto at = text.find(from);
    // ASSERT_NE leaves only this helper, not the calling test: when `from` is missing, the failure
    // is recorded, the text stays unchanged and the case goes on.
    ASSERT_NE(at, std::string::npos) << from;
    text.replace(at, from.size(), to);
}

// Takes out the footer line of bulletin `number`.
void dropFooter(std::string& file, int number) {
    std::size_t at = 0;
    // Each search starts one past the last hit, so for `number` 2 the first round stops at the
    // first footer and the second round at the next.
    for (int n = 0; n < number; ++n) at = file.find("Posted with Dezidu", at + 1);
    ASSERT_NE(at, std::string::npos);
    // The line starts one past the LF before the footer, so colour codes in front of the words go
    // too. On a file's first line rfind gives npos, and npos + 1 wraps to 0.
    std::size_t start = file.rfind('\n', at) + 1;
    file.erase(start, file.find('\n', at) + 1 - start);
}

// Three bulletins (lines 1-10, 11-18 and 19-28) over three lines of old news (29-31).
class NewsPairTest : public MachineTest {
protected:
    void SetUp() override {
        testing::publishThreeBulletins(machine.files);
        plain = readFile("NEWS.TXT");
        ansi = readFile("NEWS.ANS");
    }
    std::string plain, ansi;
};

TEST_F(NewsPairTest, FilesOfOnePublicationAgree) {
    auto parting = partingOf(plain, ansi);
    EXPECT_EQ(parting.number, 0);
    EXPECT_EQ(parting.bulletins, 3);
}

TEST_F(NewsPairTest, TheFirstDifferenceNamesTheBulletinAndShowsBothLines) {
    const struct {
        const char* fault;
        std::function<void(std::string& plain, std::string& ansi)> spoil;
        int number;
        FindingKind kind;
        NewsFormatId file;
        bool both;  // a finding about the two files
        int line, ansiLine;
        std::vector<std::string> shown;  // what the message must hold
    } cases[] = {
        {"a body line gone from the plain file",
         [](std::string& p, std::string&) { replaceOnce(p, "Back at 03:00.\r\n", ""); }, 1, FindingKind::bulletinBody,
         NewsFormatId::plain, true, 7, 7,
         {"bulletin 1 (\"Maintenance, 02:00\" of 1996-01-30)", "\"  -- the sysop\" in NEWS.TXT", "\"Back at 03:00.\" in NEWS.ANS"}},
        {"another word in the ANSI body", [](std::string&, std::string& a) { replaceOnce(a, "28.8k", "33.6k"); }, 2,
         FindingKind::bulletinBody, NewsFormatId::plain, true, 16, 16,
         {"bulletin 2", "\"A 28.8k modem on line 2.\" in NEWS.TXT", "\"A 33.6k modem on line 2.\" in NEWS.ANS", "from column 3"}},
        {"a line end of LF alone", [](std::string& p, std::string&) { replaceOnce(p, "Call 555-0199.\r\n", "Call 555-0199.\n"); },
         3, FindingKind::bulletinBody, NewsFormatId::plain, true, 26, 26, {"(ending in LF) in NEWS.TXT", "(ending in CR LF) in NEWS.ANS"}},
        {"the body longer in the ANSI file",
         [](std::string&, std::string& a) { replaceOnce(a, "A 28.8k modem on line 2.\r\n", "A 28.8k modem on line 2.\r\nMore\r\n"); },
         2, FindingKind::bulletinBody, NewsFormatId::plain, true, 17, 17, {"\"More\" in NEWS.ANS, the end of the body in NEWS.TXT"}},
        {"another subject", [](std::string& p, std::string&) { replaceOnce(p, "Maintenance", "Maintenancf"); }, 1,
         FindingKind::bulletinSubject, NewsFormatId::plain, true, 3, 3, {"\"Maintenancf, 02:00\" in NEWS.TXT", "\"Maintenance, 02:00\" in NEWS.ANS"}},
        {"another date", [](std::string&, std::string& a) { replaceOnce(a, "11-02-1995", "11-03-1995"); }, 2,
         FindingKind::bulletinDate, NewsFormatId::plain, true, 14, 14, {"1995-11-02 in NEWS.TXT", "1995-11-03 in NEWS.ANS"}},
        {"the oldest bulletin only in the plain file",
         [](std::string&, std::string& a) {
             auto third = indexBulletins(a).bulletins[2];
             a.erase(third.offset, third.length);
         }, 3, FindingKind::bulletinCount,
         NewsFormatId::plain, true, 19, 19, {"bulletin 3 (\"Board opens\" of 1994-03-07) is only in NEWS.TXT: NEWS.ANS holds 2 bulletins"}},
        {"the footer of bulletin 2 gone from the ANSI file", [](std::string&, std::string& a) { dropFooter(a, 2); }, 2,
         FindingKind::unclosedBulletin, NewsFormatId::ansi, false, 11, 0,
         {"bulletin 2 (\"New modem\" of 1995-11-02) does not close", "cannot be read as bulletins"}},
        {"the footer of bulletin 1 gone from both files",
         [](std::string& p, std::string& a) {
             // Both files now fail to close bulletin 1; the finding expected at the front is the
             // one about the plain file.
             dropFooter(p, 1);
             dropFooter(a, 1);
         },
         1, FindingKind::unclosedBulletin, NewsFormatId::plain, false, 1, 0, {"bulletin 1 (\"Maintenance, 02:00\" of 1996-01-30) does not close"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.fault);
        // Fresh copies for each case, so that one fault does not carry over into the next.
        std::string p = plain, a = ansi;
        c.spoil(p, a);
        auto parting = partingOf(p, a);
        EXPECT_EQ(parting.number, c.number);
        EXPECT_EQ(parting.difference.kind, c.kind);
        EXPECT_EQ(parting.difference.file, c.file);
        EXPECT_EQ(parting.difference.other.has_value(), c.both);
        EXPECT_EQ(parting.difference.line, c.line);
        EXPECT_EQ(parting.difference.otherLine, c.ansiLine);
        for (const auto& words : c.shown) EXPECT_NE(parting.difference.message.find(words), std::string::npos) << parting.difference.message;
    }
}

}  // namespace
}  // namespace dezidu
