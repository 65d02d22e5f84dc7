// Writing a bulletin from the main menu to the closing message, the whole program on the
// headless terminal: subject, editor, the two news files rebuilt and put in place.
#include <gtest/gtest.h>

#include <algorithm>

#include <filesystem>
#include <set>

#include "platform/base/platform_error.hpp"
#include "publish/expected_news.hpp"
#include "editor/editor_fixture.hpp"
#include "editor/recording_front_end.hpp"
#include "shell/composition.hpp"
#include "shell/run.hpp"
#include "support/fault_checks.hpp"
#include "support/refused_path.hpp"
#include "support/test_machine.hpp"
#include "support/settings_text.hpp"

namespace dezidu {
namespace {

using testing::settingsBytes;

using testing::kColouredEqualsDashes;
using testing::kEqualsDashes;
using testing::MachineTest;
using testing::readFile;
using testing::writeFile;
namespace fs = std::filesystem;

// What the settings file holds at the start of each test. It is kept as a constant so that tests
// can check afterwards that publishing, or giving up, left the file byte for byte the same.
const std::string kSettingsBytes = settingsBytes();
// The start-up screen, the menu's second item, and then the subject prompt.
const char* const kToSubject = "x<Down><Enter>";

// The bulletin "Hello" / "World" under the subject Meeting on 03-07-1994. The editor starts an
// empty text as one blank, which the typing pushes along to the end of the last line.
const std::string kAsciiBulletin = kEqualsDashes +
                                   "\r\n"
                                   "\r\n"
                                   "Subject : Meeting\r\n"
                                   "Date    : 03-07-1994\r\n"
                                   "\r\n"
                                   "Hello\r\n"
                                   "World \r\n"
                                   "\r\n"
                                   "Posted with Dezidu\r\n";
// The colour of the body is set once, before Hello. World carries no code of its own because the
// colour stays in force until the next code, the one before the closing line.
const std::string kAnsiBulletin = kColouredEqualsDashes +
                                  "\r\n"
                                  "\r\n"
                                  "\x1b[1;37mSubject : \x1b[1;32mMeeting\r\n"
                                  "\x1b[1;37mDate    : \x1b[1;32m03-07-1994\r\n"
                                  "\r\n"
                                  "\x1b[1;36mHello\r\n"
                                  "World \r\n"
                                  "\r\n"
                                  "\x1b[1;33mPosted with Dezidu\r\n";
// The x leaves the start-up screen, Down and Enter take the second menu item, the next Enter ends
// the subject, the one after Hello breaks the line in the editor, and F2 saves and so starts the
// publication.
const char* const kPublishHelloWorld = "x<Down><Enter>Meeting<Enter>Hello<Enter>World<F2>";

// Lists the names directly in the folder, subfolders included, without going into them. Names keep
// their spelling on disk, so news.txt and NEWS.TXT count as different here, and a comparison with
// the full set also catches a working file left behind.
std::set<std::string> filesInFolder(const fs::path& folder = ".") {
    std::set<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder)) names.insert(entry.path().filename().string());
    return names;
}

// Drives the whole program through scripted keys, in a folder holding the screen images and a
// settings file but no news files. A test that wants old news writes it first. Keys either carry
// the program to its end (runWith) or run out while it waits for more (runUntilWaiting).
class CompositionTest : public MachineTest {
protected:
    void SetUp() override {
        installScreenImages();
        writeFile("dezidu.cfg", kSettingsBytes);
        // The fixed day is what makes the Date line predictable: year 1994, month 3, day 7 is
        // printed as 03-07-1994, month first.
        terminal.setToday({1994, 3, 7});
    }

    // For scripts that bring the program to its end. A script that is too short makes runProgram
    // throw ScriptExhausted instead of returning, and one that is too long leaves keys over, which
    // the check below reports.
    ProgramEnd runWith(std::string_view keys) {
        terminal.type(keys);
        auto end = runProgram(machine);
        EXPECT_EQ(terminal.keysLeft(), 0u);
        return end;
    }
    // For looking at a screen in the middle of a run. The script stops early on purpose, so the
    // program asks for a key that is not there and the exception ends it; the terminal then still
    // shows what the program had drawn. A program that ends normally fails the check.
    void runUntilWaiting(std::string_view keys) {
        terminal.type(keys);
        EXPECT_THROW(runProgram(machine), ScriptExhausted);
    }
    // News files of one line each, and the check that they still hold just that.
    static void writeOldNews() {
        writeFile("news.txt", "Old news\r\n");
        writeFile("news.ans", "Old ansi\r\n");
    }
    static void expectOldNewsUnchanged() {
        EXPECT_EQ(readFile("news.txt"), "Old news\r\n");
        EXPECT_EQ(readFile("news.ans"), "Old ansi\r\n");
    }
    // Compares screen memory with the image file the start-up screen comes from. The file has
    // seven bytes of header: bytes 3 and 4 give the offset in screen memory, bytes 5 and 6 the
    // number of bytes, both low byte first, and the image itself starts at byte 7.
    bool showsStartupScreen() const {
        auto image = readFile("data1.dat");
        // Low byte first: the bytes A0 0F hex give 0x0FA0, or 4000. Without the casts a byte of
        // 0x80 or more could be a negative char, and its sign bits would spoil the sum.
        std::size_t offset = static_cast<unsigned char>(image[3]) | static_cast<unsigned char>(image[4]) << 8;
        std::size_t count = static_cast<unsigned char>(image[5]) | static_cast<unsigned char>(image[6]) << 8;
        const auto& bytes = machine.screen.bytes();
        // A count of zero would compare two empty ranges and find them equal, so it is ruled out
        // first.
        return count > 0 && image.compare(7, count, reinterpret_cast<const char*>(bytes.data()) + offset, count) == 0;
    }
};

// The editor's tests run the editor in the window the composition gives it.
TEST(CompositionEditor, TheBulletinIsWrittenInTheWindowTheEditorTestsUse) {
    // The two sets of values are kept in different places, so a change to one has to be made in
    // the other. Comparing field by field makes a failure name the field; a field added to the
    // parameters needs a line of its own here.
    auto given = bulletinEditorParameters();
    auto tested = testing::bulletinParameters();
    EXPECT_EQ(given.text, tested.text);
    EXPECT_EQ(given.topRow, tested.topRow);
    EXPECT_EQ(given.leftCol, tested.leftCol);
    EXPECT_EQ(given.bottomRow, tested.bottomRow);
    EXPECT_EQ(given.rightEdge, tested.rightEdge);
    EXPECT_EQ(given.cursorRow, tested.cursorRow);
    EXPECT_EQ(given.cursorCol, tested.cursorCol);
    EXPECT_EQ(given.topOffset, tested.topOffset);
    EXPECT_EQ(given.viewOffset, tested.viewOffset);
    EXPECT_EQ(given.fileName, tested.fileName);
    EXPECT_EQ(given.textAttr, tested.textAttr);
    EXPECT_EQ(given.frameAttr, tested.frameAttr);
    EXPECT_EQ(given.wrapColumn, tested.wrapColumn);
    EXPECT_EQ(given.editCode, tested.editCode);
}

TEST_F(CompositionTest, PublishesTheBulletinOnTopOfBothNewsFiles) {
    writeFile("news.txt", "Old news\r\n");
    writeFile("news.ans", "\x1b[0;32mOld news\r\n");

    // Both files hold different old content, so the checks below also show that neither file
    // received the old news of the other.
    auto end = runWith(kPublishHelloWorld);

    EXPECT_EQ(end.exitStatus, 0);
    EXPECT_TRUE(end.keepScreen) << "the closing lines stay readable after the program";
    EXPECT_EQ(end.errorLine, "");
    EXPECT_EQ(readFile("news.txt"), kAsciiBulletin + "Old news\r\n");
    EXPECT_EQ(readFile("news.ans"), kAnsiBulletin + "\x1b[0;32mOld news\r\n");
    // No working file is left, and nothing else was written.
    EXPECT_EQ(filesInFolder(), (std::set<std::string>{"data1.dat", "data2.dat", "dezidu.cfg", "news.ans", "news.txt"}));
    EXPECT_EQ(readFile("dezidu.cfg"), kSettingsBytes);
}

TEST_F(CompositionTest, TheScreenAfterPublishingNamesEachStepAndThanks) {
    runWith(kPublishHelloWorld);
    // Rows 1 to 9 in order. The empty strings are the blank rows between the steps, and the last
    // one is the row where the cursor comes to rest.
    const char* expected[] = {"Formatting ASCII News File ...", "", "Formatting ANSI News File ...", "",
                              "Cleaning up ...",                "", "Thanks for using Dezidu!",
                              "To see the news as callers see it: dezidu view (dezidu check finds faults)", ""};
    for (int row = 1; row <= 9; ++row) EXPECT_EQ(screenRow(row), expected[row - 1]) << "row " << row;
    // The mask keeps the low four bits, the text colour, and leaves the background out of the
    // check: 14 is yellow, 11 light cyan, 7 light grey.
    EXPECT_EQ(attrAt(1, 1) & 0x0F, 14);
    EXPECT_EQ(attrAt(3, 1) & 0x0F, 14);
    EXPECT_EQ(attrAt(5, 1) & 0x0F, 14);
    EXPECT_EQ(attrAt(7, 1) & 0x0F, 11);
    EXPECT_EQ(attrAt(8, 1) & 0x0F, 7);
    EXPECT_EQ(machine.console.cursor(), (ScreenPos{9, 1}));
}

TEST_F(CompositionTest, TheProgressLinesOfLargeNewsFilesAreSeenWhileThePublicationRuns) {
    // 12 MiB of old news in each file: each build shows how far its copy has got.
    std::string old;
    while (old.size() < (std::size_t{12} << 20)) old += "An old bulletin line, written long ago and kept since.\r\n";
    writeFile("news.txt", old);
    writeFile("news.ans", old);
    // The run uses a front end and a platform of its own, so that every recorded frame can be
    // looked at afterwards. The day set in SetUp belongs to the fixture's terminal and has to be
    // given again here.
    testing::RecordingFrontEnd recorded;
    recorded.inner.setToday({1994, 3, 7});
    recorded.inner.type(kPublishHelloWorld);
    Platform on(recorded);
    ASSERT_EQ(runProgram(on).exitStatus, 0);

    // The frames as the publication went: row 1 and row 3, first to last.
    std::vector<std::pair<std::string, std::string>> seen;
    for (const auto& frame : recorded.frames) {
        auto row = [&](int r) {
            auto text = frame.rowText(r);
            // Cuts the blanks at the end of the row. On a row of blanks find_last_not_of gives
            // npos, and adding 1 wraps it round to 0, so the result is an empty string.
            return text.substr(0, text.find_last_not_of(' ') + 1);
        };
        // Searching backwards from position 0 can match only at the start, so this keeps the
        // frames whose first row begins with the plain file's step. The frames of the start-up
        // screen, the menu and the editor drop out.
        if (row(1).rfind("Formatting ASCII News File ...", 0) == 0) seen.emplace_back(row(1), row(3));
    }
    // The figure a line shows, -1 for none.
    auto figure = [](const std::string& line, const std::string& step) {
        // For "Formatting ASCII News File ... 42%" the step and the blank after it are skipped,
        // and atoi reads 42 and stops at the percent sign. A line that is just the step has no
        // figure and gives -1, which keeps it apart from a figure of 0.
        if (line.rfind(step, 0) != 0 || line.size() == step.size()) return -1;
        return std::atoi(line.c_str() + step.size() + 1);
    };
    const std::string ascii = "Formatting ASCII News File ...", ansi = "Formatting ANSI News File ...";
    // The plain file's line alone before its copy begins, then with figures below 100% while
    // the coloured file's line has not come; then that one's figures below 100%; the last frame
    // shows both done.
    ASSERT_FALSE(seen.empty());
    EXPECT_EQ(seen.front(), std::make_pair(ascii, std::string()));
    bool asciiMidway = false, ansiMidway = false;
    for (const auto& [first, third] : seen) {
        int a = figure(first, ascii), b = figure(third, ansi);
        // One matching frame is enough, and the flag then stays set. The figure -1 fails the test
        // for more than 0, so a line without a figure never counts as midway.
        asciiMidway |= a > 0 && a < 100 && third.empty();
        ansiMidway |= a == 100 && b > 0 && b < 100;
    }
    EXPECT_TRUE(asciiMidway);
    EXPECT_TRUE(ansiMidway);
    EXPECT_EQ(seen.back(), std::make_pair(ascii + " 100%", ansi + " 100%"));
    // Figures from 0 to 100 on two lines make at most 202 different frames, to which come the few
    // without a figure. The limit leaves a little room above that, but not for redrawing the same
    // figure again and again.
    EXPECT_LE(seen.size(), 220u) << "a frame for each figure, no more";
    EXPECT_TRUE(testing::showsText(on.screen, "Thanks for using Dezidu!"));
}

TEST_F(CompositionTest, TheSubjectIsAskedOnAClearedScreen) {
    runUntilWaiting(kToSubject);
    EXPECT_EQ(terminal.row(1), "Subject:");
    EXPECT_EQ(terminal.screen().cell(1, 1).attr, 15);  // white on black
    // The prompt fills columns 1 to 8 and a blank follows in column 9, so the answer starts in
    // column 10.
    EXPECT_EQ(terminal.cursor().pos, (ScreenPos{1, 10}));
    for (int row = 2; row <= 25; ++row) EXPECT_EQ(terminal.row(row), "") << "row " << row;
    // This is the colour for text still to be written, not that of a cell on the screen, since no
    // answer has been typed yet.
    EXPECT_EQ(machine.console.attribute(), 10);  // the answer in light green
}

TEST_F(CompositionTest, TheCommandsLineStandsAboveTheEditorWindow) {
    runUntilWaiting("x<Down><Enter>Meeting<Enter>");
    EXPECT_EQ(terminal.row(1), " Commands: [F2] Save, [ESC] Abort, [^Y] Delete Line, [^U] Undo.");
    // The line begins with a blank, so column 2 is the first one with a visible character.
    EXPECT_EQ(terminal.screen().cell(1, 2).attr, 11);
    // The editor's frame lies around rows 3 to 24 and columns 2 to 77, in light blue on blue.
    EXPECT_EQ(terminal.screen().cell(2, 1).attr, 0x19);
    // Two opposite corners stand for the whole frame, and the next two checks do the same for the
    // text area inside it. In 0x19 the 1 is the blue background and the 9 light blue; in 0x13 the
    // 3 is cyan.
    EXPECT_EQ(terminal.screen().cell(25, 78).attr, 0x19);
    EXPECT_EQ(terminal.screen().cell(3, 2).attr, 0x13);
    EXPECT_EQ(terminal.screen().cell(24, 77).attr, 0x13);
    EXPECT_EQ(terminal.cursor().pos, (ScreenPos{3, 2}));
}

TEST_F(CompositionTest, TheSubjectIsTheFirstTextFieldOfTheAnswer) {
    // A comma ends the field unless the answer is in double quotes, which are themselves dropped.
    // Blanks before the text go, blanks after it stay, and an empty answer is accepted as an empty
    // subject.
    struct Case {
        const char* typed;
        const char* subject;
    } cases[] = {
        {"Meeting, Friday", "Meeting"},
        {"\"Meeting, Friday\"", "Meeting, Friday"},
        {"   Two blanks after  ", "Two blanks after  "},
        {"lower case stays", "lower case stays"},
        {"", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typed);
        // Without this the bulletin of the case before would be the old news of the next one, and
        // the comparison with the whole file would fail from the second case on.
        fs::remove("NEWS.TXT");
        fs::remove("NEWS.ANS");
        runWith(std::string(kToSubject) + c.typed + "<Enter>Hi<F2>");
        EXPECT_EQ(readFile("NEWS.TXT"), kEqualsDashes + "\r\n\r\nSubject : " + c.subject +
                                            "\r\nDate    : 03-07-1994\r\n\r\nHi \r\n\r\nPosted with Dezidu\r\n\r\n");
    }
}

TEST_F(CompositionTest, ALongLineIsWrappedAtTheMargin) {
    // Fourteen words of five characters fill text columns 0 to 69; the r of "wrap" is typed at
    // column 71, past the margin of 70, and the line breaks at the blank before "wrap".
    std::string words;
    for (int i = 0; i < 14; ++i) words += "word ";
    runWith(std::string(kToSubject) + "Wrapped<Enter>" + words + "wrap<Enter>Bye<F2>");
    // Fourteen words with their blanks make 70 characters. The last of them is the blank where the
    // line breaks, and it does not reach the file, so 69 remain.
    std::string firstLine = words.substr(0, 69);
    EXPECT_EQ(readFile("NEWS.TXT"), kEqualsDashes + "\r\n\r\nSubject : Wrapped\r\nDate    : 03-07-1994\r\n\r\n" + firstLine +
                                        "\r\nwrap\r\nBye \r\n\r\nPosted with Dezidu\r\n\r\n");
    auto ansi = readFile("NEWS.ANS");
    // The colour code stands once, before the first line of the body. The line made by wrapping
    // starts without one.
    EXPECT_NE(ansi.find("\r\n\r\n\x1b[1;36m" + firstLine + "\r\nwrap\r\nBye \r\n\r\n\x1b[1;33mPosted with Dezidu\r\n\r\n"),
              std::string::npos);
}

TEST_F(CompositionTest, EscInTheEditorStartsTheRunOverAndChangesNoFile) {
    writeOldNews();
    // After Esc the program is back at the start-up screen and waits there for a key, which is why
    // the script runs out instead of the program ending.
    runUntilWaiting("x<Down><Enter>Meeting<Enter>Some text<Esc>");
    EXPECT_TRUE(showsStartupScreen());
    expectOldNewsUnchanged();
    EXPECT_EQ(readFile("dezidu.cfg"), kSettingsBytes);
    EXPECT_EQ(filesInFolder(), (std::set<std::string>{"data1.dat", "data2.dat", "dezidu.cfg", "news.ans", "news.txt"}));
}

TEST_F(CompositionTest, AfterAnAbandonedBulletinTheNextOneStartsEmpty) {
    // Both bulletins are typed in one run. The second half needs its own x because Esc leads back
    // to the start-up screen, not to the menu. Text left over in the editor would show up in the
    // comparison with the whole file.
    auto end = runWith("x<Down><Enter>First<Enter>Dropped<Esc>"
                       "x<Down><Enter>Meeting<Enter>Hello<Enter>World<F2>");
    EXPECT_EQ(end.exitStatus, 0);
    EXPECT_EQ(readFile("NEWS.TXT"), kAsciiBulletin + "\r\n");
    EXPECT_EQ(readFile("NEWS.ANS"), kAnsiBulletin + "\r\n");
}

TEST_F(CompositionTest, TwoPublicationsStackNewestFirst) {
    runWith("x<Down><Enter>Older<Enter>First bulletin<F2>");
    // The day moves on between the two runs, so that each Date line shows which run wrote it.
    terminal.setToday({1994, 3, 8});
    runWith("x<Down><Enter>Newer<Enter>Second bulletin<F2>");

    // The empty line at the very end comes from the first publication, which found no old file.
    // The second one finds that file and keeps its bytes as they are, so no further empty line is
    // added.
    EXPECT_EQ(readFile("NEWS.TXT"), kEqualsDashes +
                                        "\r\n\r\nSubject : Newer\r\nDate    : 03-08-1994\r\n\r\nSecond bulletin \r\n"
                                        "\r\nPosted with Dezidu\r\n" +
                                        kEqualsDashes +
                                        "\r\n\r\nSubject : Older\r\nDate    : 03-07-1994\r\n\r\nFirst bulletin \r\n"
                                        "\r\nPosted with Dezidu\r\n"
                                        "\r\n");
    EXPECT_EQ(readFile("NEWS.ANS"), kColouredEqualsDashes +
                                        "\r\n\r\n\x1b[1;37mSubject : \x1b[1;32mNewer\r\n"
                                        "\x1b[1;37mDate    : \x1b[1;32m03-08-1994\r\n\r\n\x1b[1;36mSecond bulletin \r\n"
                                        "\r\n\x1b[1;33mPosted with Dezidu\r\n" +
                                        kColouredEqualsDashes +
                                        "\r\n\r\n\x1b[1;37mSubject : \x1b[1;32mOlder\r\n"
                                        "\x1b[1;37mDate    : \x1b[1;32m03-07-1994\r\n\r\n\x1b[1;36mFirst bulletin \r\n"
                                        "\r\n\x1b[1;33mPosted with Dezidu\r\n"
                                        "\r\n");
}

TEST_F(CompositionTest, OneFileNamedByBothPathsEndsWithTheColouredContent) {
    // Two spellings of one file: the case differs, and the second has the current folder in front.
    writeFile("dezidu.cfg", settingsBytes("NEWS.TXT", ".\\news.txt"));
    writeFile("news.txt", "Old news\r\n");
    auto end = runWith(kPublishHelloWorld);
    EXPECT_EQ(end.exitStatus, 0);
    // The old news appears once, and the plain bulletin not at all. The coloured build therefore
    // has to start from the file as it was before the run; reading it after the plain build was in
    // place would stack both bulletins.
    EXPECT_EQ(readFile("news.txt"), kAnsiBulletin + "Old news\r\n");
    EXPECT_EQ(filesInFolder(), (std::set<std::string>{"data1.dat", "data2.dat", "dezidu.cfg", "news.txt"}));
}

TEST_F(CompositionTest, NewsFilesInOtherFoldersKeepTheirLinksAndPermissions) {
    fs::create_directories("bbs/files");
    writeFile("bbs/files/news.txt", "Old news\r\n");
    writeFile("bbs/files/news.ans", "\x1b[0;32mOld news\r\n");
    // Mode 0604 is one that a newly created file would not get under the common umasks 022 and
    // 077, which give 0644 and 0600. Finding it afterwards shows that it was carried over from the
    // old file.
    fs::permissions("bbs/files/news.ans", fs::perms::owner_read | fs::perms::owner_write | fs::perms::others_read);
    // The target is relative to the folder of the link, bbs, not to the current folder.
    fs::create_symlink("files/news.txt", "bbs/NEWS.LNK");
    // Both paths are written in capitals while the folders and news files on disk are in small
    // letters, so each part has to be matched without regard to case. One path is relative with a
    // backslash, the other absolute with slashes.
    writeFile("dezidu.cfg", settingsBytes("BBS\\NEWS.LNK", folder.path().string() + "/BBS/FILES/NEWS.ANS"));
    auto end = runWith(kPublishHelloWorld);
    EXPECT_EQ(end.exitStatus, 0) << end.errorLine;
    // Renaming the finished file onto the link's own name would have turned the link into an
    // ordinary file and left the old target without the bulletin.
    EXPECT_TRUE(fs::is_symlink("bbs/NEWS.LNK"));
    EXPECT_EQ(readFile("bbs/files/news.txt"), kAsciiBulletin + "Old news\r\n");
    EXPECT_EQ(readFile("bbs/files/news.ans"), kAnsiBulletin + "\x1b[0;32mOld news\r\n");
    EXPECT_EQ(fs::status("bbs/files/news.ans").permissions(),
              fs::perms::owner_read | fs::perms::owner_write | fs::perms::others_read);
    EXPECT_EQ(filesInFolder("bbs/files"), (std::set<std::string>{"news.ans", "news.txt"}));
}

TEST_F(CompositionTest, TheNewsFilesGetTheBuiltContentByteForByteWhateverTheDividerKey) {
    // A settings file edited by hand may hold control bytes as a divider, a CR in double quotes.
    // A lone CR may not split what goes into the news files, nor a control byte cut it short.
    struct Case {
        // The first field is the line as it stands in the settings file, the second the character
        // the program should take from it. They differ for the CR, which needs the quotes to be
        // told from the end of the line.
        const char* line;
        char divider;
    } cases[] = {{"\"\r\"", '\r'}, {"\x01", '\x01'}, {"\x1b", '\x1b'}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line);
        // The first three bytes of the usual settings are the divider's line, one character with
        // its CR LF. They are replaced by the line of the case, and the other settings follow
        // unchanged.
        writeFile("dezidu.cfg", std::string(c.line) + "\r\n" + std::string(kSettingsBytes).substr(3));
        writeFile("news.txt", "Old news\r\n");
        writeFile("news.ans", "\x1b[0;32mOld news\r\n");
        auto end = runWith(std::string("x<Down><Enter>Meeting<Enter>Hello<Enter>World<F2>"));
        EXPECT_EQ(end.exitStatus, 0) << end.errorLine;
        const std::string first(1, c.divider);
        // Thirty-nine pairs and one more divider character make a line of 79. The coloured line
        // below shows the same 79 characters, with a colour code before each.
        const std::string ascii = testing::repeated(first + "-", 39) + first;
        const std::string ansi = testing::repeated("\x1b[1;31m" + first + "\x1b[1;33m-", 39) + "\x1b[1;31m" + first;
        // The part after the divider line is the same as for the usual settings, so the usual
        // divider is cut from the expected bulletin and the one of this case put in its place.
        EXPECT_EQ(readFile("news.txt"), ascii + kAsciiBulletin.substr(kEqualsDashes.size()) + "Old news\r\n");
        EXPECT_EQ(readFile("news.ans"),
                  ansi + kAnsiBulletin.substr(kColouredEqualsDashes.size()) + "\x1b[0;32mOld news\r\n");
        EXPECT_EQ(filesInFolder(), (std::set<std::string>{"data1.dat", "data2.dat", "dezidu.cfg", "news.ans", "news.txt"}));
    }
}

// The full-screen program publishes beside a missing news file, as a first bulletin does, even
// when the other file holds bulletins already (the command line's post refuses such a pair).
TEST_F(CompositionTest, AMissingNewsFileBesideOneWithBulletinsIsCreated) {
    // The coloured file is left out on purpose. The plain one has to keep its bulletins below the
    // new one, while the other starts with the new bulletin alone.
    writeFile("news.txt", testing::kNewAscii);
    auto end = runWith(kPublishHelloWorld);
    EXPECT_EQ(end.exitStatus, 0) << end.errorLine;
    EXPECT_EQ(readFile("news.txt"), kAsciiBulletin + testing::kNewAscii);
    EXPECT_EQ(readFile("NEWS.ANS"), kAnsiBulletin + "\r\n");  // made under the name the settings give
}

// A news path refused on "Add New News Bulletin" is named in a message box over the menu, before
// the subject is asked; a key brings the menu back, and nothing is written.
TEST_F(CompositionTest, AnEmptyAsciiPathIsShownInAMessageBoxAndTheMenuComesBack) {
    fs::remove("dezidu.cfg");  // a new settings file: seven empty settings
    auto shown = testing::refusalOnCompose();
    EXPECT_TRUE(shown.waited);
    EXPECT_NE(shown.box.find("ERROR 64: BAD FILE NAME"), std::string::npos) << shown.box;
    EXPECT_EQ(shown.reason, "the news file path is empty: set it on the settings form");
    EXPECT_EQ(shown.subjectRow.find("Subject:"), std::string::npos) << shown.subjectRow;

    // A key, and the menu is back: Esc on it ends the program, with nothing published.
    auto end = runWith("x<Down><Enter>q<Esc>");
    EXPECT_NE(screenRow(10).find("Add New News Bulletin"), std::string::npos) << screenRow(10);
    EXPECT_EQ(end.exitStatus, 0) << end.errorLine;
    // The refusal was already dealt with in the box, so it does not come up again as an error when
    // the program ends.
    EXPECT_EQ(end.errorLine, "");
    // The settings file removed above has been made anew, as ten lines with nothing but their CR
    // LF. It is the one file that is added.
    EXPECT_EQ(readFile("dezidu.cfg"), "\r\n\r\n\r\n\r\n\r\n\r\n\r\n\r\n\r\n\r\n");
    EXPECT_EQ(filesInFolder(), (std::set<std::string>{"data1.dat", "data2.dat", "dezidu.cfg"}));
}

TEST_F(CompositionTest, ANewsFolderThatDoesNotExistIsShownBeforeTheSubjectIsAsked) {
    // The missing folder is in the plain path first and in the coloured path second, since either
    // one alone has to stop the bulletin.
    const std::string cases[] = {
        settingsBytes("NOSUCH\\NEWS.TXT", "NEWS.ANS"),
        settingsBytes("NEWS.TXT", "NOSUCH\\NEWS.ANS"),
    };
    for (const auto& settings : cases) {
        SCOPED_TRACE(settings);
        writeFile("dezidu.cfg", settings);
        writeOldNews();
        auto shown = testing::refusalOnCompose();
        EXPECT_NE(shown.box.find("ERROR 76: PATH NOT FOUND"), std::string::npos) << shown.box;
        // The expected start ends at the dot, so that one check fits both NEWS.TXT and NEWS.ANS.
        EXPECT_EQ(shown.reason.rfind("the folder of the news file NOSUCH\\NEWS.", 0), 0u) << shown.reason;
        expectOldNewsUnchanged();
        EXPECT_FALSE(fs::exists("NOSUCH"));
        EXPECT_EQ(filesInFolder(), (std::set<std::string>{"data1.dat", "data2.dat", "dezidu.cfg", "news.ans", "news.txt"}));
    }
}

TEST_F(CompositionTest, ANewsPathNamingAWorkingFileIsRefusedBeforeAnythingIsWritten) {
    fs::create_directory("sub");
    // The link points to a file that does not exist, so the refusal has to come from where the
    // link leads, not from finding a working file there.
    fs::create_symlink("dezidu.asc", "LINK.TXT");
    const std::string here = folder.path().string();
    // Different ways to write the names of the working files: in other case, with the current
    // folder in front, as an absolute path, with a drive letter and a way through SUB and back,
    // and through the link. The folder sub is created above so that this detour exists.
    const std::string badPaths[] = {
        "DEZIDU.TMP", "dezidu.asc", ".\\DEZIDU.ANS", here + "/Dezidu.Asc", "C:SUB\\..\\DEZIDU.TMP", "LINK.TXT",
    };
    for (const auto& bad : badPaths) {
        // Each name is tried in both places, with a good name for the other file, so a check of
        // just one of the two paths would fail here.
        for (bool asAscii : {true, false}) {
            SCOPED_TRACE(bad + (asAscii ? " as the ASCII path" : " as the ANSI path"));
            std::string ascii = asAscii ? bad : "NEWS.TXT";
            std::string ansi = asAscii ? "NEWS.ANS" : bad;
            writeFile("dezidu.cfg", settingsBytes(ascii, ansi));
            writeOldNews();
            auto shown = testing::refusalOnCompose();
            EXPECT_NE(shown.box.find("ERROR 64: BAD FILE NAME"), std::string::npos) << shown.box;
            EXPECT_NE(shown.reason.find("working file"), std::string::npos) << shown.reason;
            expectOldNewsUnchanged();
            EXPECT_EQ(filesInFolder(), (std::set<std::string>{"data1.dat", "data2.dat", "dezidu.cfg", "LINK.TXT",
                                                              "news.ans", "news.txt", "sub"}));
        }
    }
}

}  // namespace
}  // namespace dezidu
