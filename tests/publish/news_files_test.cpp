// The two news files, byte for byte: the new bulletin on top, the earlier content below it.
#include <gtest/gtest.h>

#include <filesystem>

#include "config/settings.hpp"
#include "platform/base/platform_error.hpp"
#include "platform/files/file_system.hpp"
#include "publish/colour_table.hpp"
#include "publish/ansi_format.hpp"
#include "publish/news_files.hpp"
#include "publish/plain_format.hpp"
#include "publish/update/news_paths.hpp"
#include "publish/expected_news.hpp"
#include "support/test_machine.hpp"

namespace dezidu {
namespace {

using testing::MachineTest;
using testing::readFile;
using testing::writeFile;
using testing::kEqualsDashes;
using testing::kColouredEqualsDashes;
using testing::repeated;
namespace fs = std::filesystem;

// The divider examples: = and -, in light red and yellow, the text in light cyan.
const Settings kExample{"=", "-", "12", "14", "11", "NEWS.TXT", "NEWS.ANS"};

// Builds the two working files from dezidu.tmp and the news files, without putting them in place.
// A test writes its input files, calls a build and reads dezidu.asc and dezidu.ans.
class NewsFilesTest : public MachineTest {
protected:
    // Each test has its own copy and may change it before it builds.
    Settings settings = kExample;

    void SetUp() override { terminal.setToday({1994, 3, 7}); }

    // Each build makes its working file new, as a publication does after removing what a killed
    // run left.
    void buildAscii(const BulletinHeading& heading) {
        // Removing a file that is not there is no error, so the first build of a test needs no
        // special case.
        fs::remove("dezidu.asc");
        buildInto(plainFormat(), heading);
    }
    void buildAnsi(const BulletinHeading& heading) {
        fs::remove("dezidu.ans");
        buildInto(ansiFormat(), heading);
    }
    // The format's build from and into the current folder's working files (dezidu.tmp into its
    // own working file).
    void buildInto(const NewsFormat& format, const BulletinHeading& heading) {
        NewsWriting writing;
        writing.bodyFile = kBodyFileName;
        writing.workFile = format.workFileName();
        // Cleared first, so that what it holds afterwards comes from this build and not from an
        // earlier one.
        copyTold = {};
        // The writer fills the fixture's member through this pointer, so the result outlives the
        // local writing.
        writing.copyTold = &copyTold;
        format.writeBulletin(machine.files, settings, heading, writing);
    }
    // What the last build told of its copy of the old news.
    OldNewsCopy copyTold;
    // The ANSI file is built last, and each build clears copyTold, so after this call copyTold
    // speaks of news.ans and not of news.txt. Checks that use it depend on this order.
    void build(const std::string& subject = "Meeting") {
        buildAscii(headingFor(subject, machine.today()));
        buildAnsi(headingFor(subject, machine.today()));
    }
};

TEST_F(NewsFilesTest, TheDividerExamplesGiveExactFiles) {
    // Guards the constant that the expected files are made from: 40 times = and 39 times - make
    // 79.
    ASSERT_EQ(kEqualsDashes.size(), 79u);
    writeFile("dezidu.tmp", "Line one\r\nLine two\r\n\r\nLast\r\n");
    // The settings say NEWS.TXT and NEWS.ANS, so these are found only if the case of the name does
    // not matter.
    writeFile("news.txt", "Old news\r\n");
    writeFile("news.ans", "\x1b[0;32mOld news\r\n");
    build();

    EXPECT_EQ(readFile("dezidu.asc"),
              kEqualsDashes + "\r\n"
              "\r\n"
              "Subject : Meeting\r\n"
              "Date    : 03-07-1994\r\n"
              "\r\n"
              "Line one\r\n"
              "Line two\r\n"
              "\r\n"
              "Last\r\n"
              "\r\n"
              "Posted with Dezidu\r\n"
              "Old news\r\n");
    // Colours 12, 14 and 11 give 1;31, 1;33 and 1;36. A colour stays on until the next sequence,
    // so the body needs its code only before its first line. The old news brings its own code and
    // is copied with it.
    EXPECT_EQ(readFile("dezidu.ans"),
              kColouredEqualsDashes + "\r\n"
              "\r\n"
              "\x1b[1;37mSubject : \x1b[1;32mMeeting\r\n"
              "\x1b[1;37mDate    : \x1b[1;32m03-07-1994\r\n"
              "\r\n"
              "\x1b[1;36mLine one\r\n"
              "Line two\r\n"
              "\r\n"
              "Last\r\n"
              "\r\n"
              "\x1b[1;33mPosted with Dezidu\r\n"
              "\x1b[0;32mOld news\r\n");
    // Building changes neither the body nor the news files.
    EXPECT_EQ(readFile("dezidu.tmp"), "Line one\r\nLine two\r\n\r\nLast\r\n");
    EXPECT_EQ(readFile("news.txt"), "Old news\r\n");
    EXPECT_EQ(readFile("news.ans"), "\x1b[0;32mOld news\r\n");
}

TEST_F(NewsFilesTest, EmptyDividersAndColoursLeaveOutTheirPartsButNotTheHeaderColours) {
    // The values go in the order of kExample: two dividers, their two colours, the text colour and
    // the two paths.
    settings = {"", "", "", "", "", "NEWS.TXT", "NEWS.ANS"};
    writeFile("dezidu.tmp", "Hi\r\n");
    writeFile("news.txt", "\r\n");
    writeFile("news.ans", "\r\n");
    build("Test");
    // An empty divider still leaves its line end, so the file starts with two CR LF: the divider
    // line and the empty line under it.
    EXPECT_EQ(readFile("dezidu.asc"),
              "\r\n\r\nSubject : Test\r\nDate    : 03-07-1994\r\n\r\nHi\r\n\r\nPosted with Dezidu\r\n\r\n");
    // The codes of the subject, the date and the footer do not come from the settings, so they
    // remain when every colour setting is empty.
    EXPECT_EQ(readFile("dezidu.ans"),
              "\r\n\r\n\x1b[1;37mSubject : \x1b[1;32mTest\r\n\x1b[1;37mDate    : \x1b[1;32m03-07-1994\r\n\r\n"
              "Hi\r\n\r\n\x1b[1;33mPosted with Dezidu\r\n\r\n");
}

TEST_F(NewsFilesTest, LongerDividerTextsAreRepeatedWholeAndAnEmptyOneKeepsItsColour) {
    settings.divider1 = "<>";
    settings.divider2 = "";
    settings.divider1Colour = "";
    settings.divider2Colour = "14";
    writeFile("dezidu.tmp", "x\r\n");
    build();
    auto ascii = readFile("dezidu.asc");
    // The divider is counted in units and not in columns: 40 times two characters make a line of
    // 80.
    EXPECT_EQ(ascii.substr(0, ascii.find('\r')), repeated("<>", 40));
    auto ansi = readFile("dezidu.ans");
    // The empty second unit still comes 39 times, each time as its colour code alone, between the
    // 40 first units.
    EXPECT_EQ(ansi.substr(0, ansi.find('\r')), repeated("<>\x1b[1;33m", 39) + "<>");
}

TEST_F(NewsFilesTest, TheFirstBulletinReadsMissingNewsFilesAsOneEmptyLine) {
    writeFile("dezidu.tmp", "First!\r\n");
    build();
    // They are made only when the new files are put in place.
    EXPECT_FALSE(fs::exists("NEWS.TXT"));
    EXPECT_FALSE(fs::exists("NEWS.ANS"));
    // The last CR LF is the missing file read as one empty line. A news file that exists but is
    // empty adds nothing below the footer.
    EXPECT_EQ(readFile("dezidu.asc"), kEqualsDashes +
                                          "\r\n\r\nSubject : Meeting\r\nDate    : 03-07-1994\r\n\r\nFirst!\r\n"
                                          "\r\nPosted with Dezidu\r\n\r\n");
    auto ansi = readFile("dezidu.ans");
    const std::string ending = "\x1b[1;36mFirst!\r\n\r\n\x1b[1;33mPosted with Dezidu\r\n\r\n";
    // Without this a file that is too short would make the subtraction below wrap around, and
    // substr would throw.
    ASSERT_GE(ansi.size(), ending.size());
    EXPECT_EQ(ansi.substr(ansi.size() - ending.size()), ending);
}

TEST_F(NewsFilesTest, ABodyOfOneEmptyLine) {
    writeFile("dezidu.tmp", "\r\n");
    writeFile("news.txt", "old\r\n");
    writeFile("news.ans", "old\r\n");
    build("");
    // Of the four CR LF after the date, the first ends its line, the second is the empty line
    // under the heading, the third is the body and the fourth is the empty line above the footer.
    EXPECT_EQ(readFile("dezidu.asc"),
              kEqualsDashes + "\r\n\r\nSubject : \r\nDate    : 03-07-1994\r\n\r\n\r\n\r\nPosted with Dezidu\r\nold\r\n");
    // The text colour is written even though the first body line is empty.
    const std::string afterDivider = "\r\n\r\n\x1b[1;37mSubject : \x1b[1;32m\r\n\x1b[1;37mDate    : \x1b[1;32m03-07-1994\r\n"
                                     "\r\n\x1b[1;36m\r\n\r\n\x1b[1;33mPosted with Dezidu\r\nold\r\n";
    EXPECT_EQ(readFile("dezidu.ans"), kColouredEqualsDashes + afterDivider);
}

// The writer tells that it copied the old news unchanged exactly where every byte is the same.
TEST_F(NewsFilesTest, EveryLineOfThePreviousFileIsCopiedWithCrLf) {
    // A CR LF whose CR ends one read of the copy (1 MiB) and whose LF begins the next.
    const std::string acrossReads = std::string((1u << 20) - 1, 'x') + "\r\nnext\r\n";
    // A CR ends a line, with or without an LF after it, an LF alone is kept as a character, and
    // 0x1A ends the file. A last line without an end gets one. So in a CR CR CR LF b the first CR
    // ends a, the next ends an empty line, the CR LF ends another, and b gets its own CR LF.
    struct Case {
        const char* name;
        std::string previous;
        std::string copied;
    } cases[] = {
        {"no CR LF after the last line", "Old one\r\nOld two", "Old one\r\nOld two\r\n"},
        {"bytes after the end-of-file mark", "Old\r\nMore\x1a" "after\r\nand more\r\n", "Old\r\nMore\r\n"},
        {"an end-of-file mark after a line end", "Old\r\n\x1a", "Old\r\n"},
        {"an LF alone is an ordinary character", "a\nb\r\n", "a\nb\r\n"},
        {"a CR alone ends a line", "a\rb\r\n", "a\r\nb\r\n"},
        {"CRs alone one after another, and a CR LF after one", "a\r\r\r\nb", "a\r\n\r\n\r\nb\r\n"},
        {"a CR alone just before the end-of-file mark", "a\r\nb\r\x1a", "a\r\nb\r\n"},
        {"a CR alone at the very end", "a\r", "a\r\n"},
        {"empty lines", "\r\n\r\n\r\n", "\r\n\r\n\r\n"},
        {"an empty file", "", ""},
        {"CP437 and control bytes", "\xb0\xb1\xdb\x01\x1b[0m\r\n", "\xb0\xb1\xdb\x01\x1b[0m\r\n"},
        {"a CR LF across two reads", acrossReads, acrossReads},
        {"a CR alone at the end of a read", acrossReads.substr(0, 1u << 20) + "next\r\n",
         acrossReads.substr(0, 1u << 20) + "\nnext\r\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        writeFile("dezidu.tmp", "Body\r\n");
        writeFile("news.txt", c.previous);
        writeFile("news.ans", c.previous);
        build();
        // Any repair, even one added line end, must clear the flag, since the old bytes are then
        // no longer found as they were in the new file.
        EXPECT_EQ(copyTold.unchanged, c.copied == c.previous);
        if (copyTold.unchanged) {
            FileStatus st;
            // copyTold comes from the ANSI build, which ran last, so it is compared with news.ans.
            ASSERT_EQ(systemFileSystem().status("news.ans", st), 0);
            EXPECT_EQ(copyTold.oldFrom, 0);
            // The copy starts right after the new bulletin, so its place is the size of the whole
            // file less that of the old news. For an empty old file this is the end of the new
            // one.
            EXPECT_EQ(copyTold.newFrom, static_cast<std::int64_t>(readFile("dezidu.ans").size() - c.previous.size()));
            // These four values tie the report to the very file that was copied, in the state it
            // was in.
            EXPECT_EQ(std::tie(copyTold.device, copyTold.inode, copyTold.size, copyTold.modified),
                      std::tie(st.device, st.inode, st.size, st.modified));
        }
        const std::string asciiTop = kEqualsDashes +
                                     "\r\n\r\nSubject : Meeting\r\nDate    : 03-07-1994\r\n\r\nBody\r\n\r\nPosted with Dezidu\r\n";
        EXPECT_EQ(readFile("dezidu.asc"), asciiTop + c.copied);
        const std::string ansiFooter = "\x1b[1;33mPosted with Dezidu\r\n";
        auto ansi = readFile("dezidu.ans");
        // The first footer is the new bulletin's, since none of the old texts holds one;
        // everything after it is the copy.
        auto footer = ansi.find(ansiFooter);
        ASSERT_NE(footer, std::string::npos);
        EXPECT_EQ(ansi.substr(footer + ansiFooter.size()), c.copied);
    }
}

TEST_F(NewsFilesTest, LinesLongerThanTheFilesBuffersAndLineEndsAcrossThemAreCopiedWhole) {
    // The CR ends one 64 KiB read and its LF begins the next; a line then runs over several reads.
    const std::string first(65535, 'a'), second(200000, 'b');
    writeFile("dezidu.tmp", "Body\r\n");
    // 65535 letters and the CR fill 65536 bytes, which leaves the LF to the next read. The literal
    // is split after \x1a because the d of "dropped" would otherwise be read as another hex digit.
    writeFile("news.txt", first + "\r\n" + second + "\rc\r\n\x1a" "dropped");
    buildAscii(headingFor("S", machine.today()));
    auto ascii = readFile("dezidu.asc");
    const std::string footer = "Posted with Dezidu\r\n";
    ASSERT_NE(ascii.find(footer), std::string::npos);
    // Compared inside EXPECT_TRUE, so a failure does not print more than 260,000 characters twice.
    EXPECT_TRUE(ascii.substr(ascii.find(footer) + footer.size()) == first + "\r\n" + second + "\r\nc\r\n");
}

TEST_F(NewsFilesTest, ACrAloneAtTheEndOfOneReadEndsItsLineAndTheNextReadStartsANewOne) {
    const std::string first(65535, 'a');
    writeFile("dezidu.tmp", "Body\r\n");
    // The CR is again byte 65536, but the next read starts with n. Whether a CR stands alone is
    // known only then, so the copy has to carry it from one read to the next.
    writeFile("news.txt", first + "\rnext\r\nlast");
    buildInto(plainFormat(), headingFor("S", machine.today()));
    auto ascii = readFile("dezidu.asc");
    const std::string footer = "Posted with Dezidu\r\n";
    ASSERT_NE(ascii.find(footer), std::string::npos);
    EXPECT_TRUE(ascii.substr(ascii.find(footer) + footer.size()) == first + "\r\nnext\r\nlast\r\n");
}

TEST_F(NewsFilesTest, TheBodyIsReadByWholeLines) {
    // What the editor saves ends in CR LF; a body read back is copied line by line all the same.
    writeFile("dezidu.tmp", "one\r\ntwo\nhalf\r\nlast");
    build();
    auto ascii = readFile("dezidu.asc");
    // Only CR LF parts these lines: "two", LF and "half" stay one line with the LF inside. The
    // last line has no end of its own and gets one.
    EXPECT_NE(ascii.find("\r\n\r\none\r\ntwo\nhalf\r\nlast\r\n\r\nPosted with Dezidu\r\n"), std::string::npos);
    auto ansi = readFile("dezidu.ans");
    EXPECT_NE(ansi.find("\r\n\r\n\x1b[1;36mone\r\ntwo\nhalf\r\nlast\r\n\r\n\x1b[1;33mPosted with Dezidu\r\n"),
              std::string::npos);
}

TEST_F(NewsFilesTest, AnEmptyBodyFileCannotGiveTheColouredFirstLine) {
    writeFile("dezidu.tmp", "");
    // The plain format puts nothing before the first body line, so an empty body just leaves the
    // two empty lines around it.
    buildAscii(headingFor("S", machine.today()));
    EXPECT_NE(readFile("dezidu.asc").find("Date    : 03-07-1994\r\n\r\n\r\nPosted with Dezidu\r\n"), std::string::npos);
    try {
        // The ANSI format has to read a first line to put the text colour before it, and an empty
        // file has none. Another kind of exception would pass the catch below and fail the test.
        buildAnsi(headingFor("S", machine.today()));
        ADD_FAILURE() << "no error";
    } catch (const PlatformError& e) {
        EXPECT_EQ(e.number(), err::inputPastEnd);
    }
}

TEST_F(NewsFilesTest, ColourSettingsSelectTheirEntries) {
    struct Case {
        const char* setting;
        const char* sequence;
    } cases[] = {
        {"8", "\x1b[1;30m"},  {" 12", "\x1b[1;31m"}, {"1", "\x1b[0;34m"}, {"15", "\x1b[1;37m"},
        {"7.4", "\x1b[0;37m"}, {"7.5", "\x1b[1;30m"}, {"8.5", "\x1b[1;30m"}, {"12abc", "\x1b[1;31m"},
        {"", ""},             {"0", ""},             {"abc", ""},         {"16", ""},
        {"99", ""},           {"-1", ""},            {"15.5", ""},         {"1e9", ""},
    };
    // The number at the start of the setting counts: blanks before it and text after it are
    // ignored. Fractions are rounded, halves to the even number: 7.5 and 8.5 both give 8, and 15.5
    // gives 16, which is past the table. A number outside 0 to 15, or no number, gives no
    // sequence.
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string("colour \"") + c.setting + "\"");
        settings.divider1 = "=";
        // With the second divider and its colour empty, the first line is nothing but 40 times the
        // tested sequence and =.
        settings.divider2 = "";
        settings.divider1Colour = c.setting;
        settings.divider2Colour = "";
        settings.textColour = c.setting;
        writeFile("dezidu.tmp", "Text\r\n");
        writeFile("news.ans", "");
        buildAnsi(headingFor("S", machine.today()));
        auto ansi = readFile("dezidu.ans");
        EXPECT_EQ(ansi.substr(0, ansi.find('\r')), repeated(std::string(c.sequence) + "=", 40));
        // The same setting serves as text colour, which comes once, between the empty line under
        // the heading and the body.
        EXPECT_NE(ansi.find("\r\n\r\n" + std::string(c.sequence) + "Text\r\n\r\n"), std::string::npos);
    }
}

TEST(ColourTable, HoldsTheSixteenSequences) {
    const char* expected[] = {"",
                              "\x1b[0;34m", "\x1b[0;32m", "\x1b[0;36m", "\x1b[0;31m", "\x1b[0;35m",
                              "\x1b[0;33m", "\x1b[0;37m", "\x1b[1;30m", "\x1b[1;34m", "\x1b[1;32m",
                              "\x1b[1;36m", "\x1b[1;31m", "\x1b[1;35m", "\x1b[1;33m", "\x1b[1;37m"};
    // Checked before the loop, which would otherwise index past a shorter table.
    ASSERT_EQ(ColourTable.size(), 16u);
    // The index is the colour number of the settings. 1 to 7 are the normal colours and 8 to 15
    // the bright ones in the same order, so 4 is red and 12 light red.
    for (int i = 0; i < 16; ++i) EXPECT_EQ(ColourTable[i], expected[i]) << "entry " << i;
}

TEST_F(NewsFilesTest, TheDateIsTheMachineDateAtTheTimeOfWriting) {
    // Replaces the date from SetUp. build asks the machine for the date when it is called, so the
    // new one must appear, month first and the day with two digits.
    terminal.setToday({2031, 12, 9});
    writeFile("dezidu.tmp", "x\r\n");
    build();
    EXPECT_NE(readFile("dezidu.asc").find("\r\nDate    : 12-09-2031\r\n"), std::string::npos);
    EXPECT_NE(readFile("dezidu.ans").find("\r\n\x1b[1;37mDate    : \x1b[1;32m12-09-2031\r\n"), std::string::npos);
}

TEST_F(NewsFilesTest, NewsPathsAreDosNames) {
    fs::create_directory("bbs");
    writeFile("bbs/News.Txt", "old ascii\r\n");
    // The drive, the backslash and the capitals all differ from the real bbs/News.Txt, which must
    // be found all the same.
    settings.asciiPath = "c:BBS\\NEWS.TXT";
    // A forward slash parts folders too. The folder exists under its lower-case name, but this
    // file does not.
    settings.ansiPath = "BBS/NEWS.ANS";
    writeFile("dezidu.tmp", "x\r\n");
    build();
    EXPECT_NE(readFile("dezidu.asc").find("Posted with Dezidu\r\nold ascii\r\n"), std::string::npos);
    // A missing file reads as one empty line, and is not made by the build.
    EXPECT_TRUE(readFile("dezidu.ans").ends_with("Posted with Dezidu\r\n\r\n"));
    // Counts the entries of the folder: News.Txt is still the only one, so neither a NEWS.ANS nor
    // a working file was made there.
    EXPECT_EQ(std::distance(fs::directory_iterator("bbs"), fs::directory_iterator()), 1);
}

}  // namespace
}  // namespace dezidu
