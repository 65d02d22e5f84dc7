// dezidu post: the bulletin from a file, standard input or the sysop's editor, compared byte for
// byte with what the full-screen program publishes for the same subject and body typed in.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>

#include "headless/headless_front_end.hpp"
#include "platform/machine/cp437.hpp"
#include "platform/machine/key_codes.hpp"
#include "platform/machine/platform.hpp"
#include "publish/expected_news.hpp"
#include "shell/command_runs.hpp"
#include "platform/machine/termination.hpp"
#include "shell/rescue_notice.hpp"
#include "shell/run.hpp"
#include "support/faulty_file_system.hpp"
#include "support/settings_text.hpp"
#include "support/repeated.hpp"

namespace dezidu::testing {
namespace {

namespace fs = std::filesystem;

// Written into the boards that makeBoard sets up, so two boards whose news files are compared
// differ only in the way the bulletin reached them.
const std::string kSettingsBytes = settingsBytes();
// The date is part of the bytes compared, so the command and the full-screen program must both be
// given this one. It prints month first in the news files, 03-07-1994, and as 1994-03-07 in the
// output of `list`.
const CalendarDate kDay{1994, 3, 7};

// One bulletin as a script writes it and as the sysop types it: the same subject and lines.
struct Typed {
    const char* what;
    std::string subject;
    // Held without line ends: joined() adds them for the command, typeIn() adds Enter for the
    // keyboard.
    std::vector<std::string> lines;
};

// The lengths are picked around the column where the text wraps. 71 letters and two blanks put the
// b in column 74, a blank and 71 letters end in column 72, and eight groups of ten characters make
// a line of 80 with a blank at every tenth.
const Typed kTypedBulletins[] = {
    {"two lines", "Meeting", {"Hello", "World"}},
    {"a long line that wraps twice, an empty line",
     "Maintenance tonight",
     {"The board goes down at 02:00 for maintenance of the disks and the modem lines; it will be back "
      "by 03:00 at the latest, with the new file areas open to every caller who has verified.",
      "", "  -- the sysop"}},
    {"tabs", "Tabs", {"a\tb\t\tc", "\tindented", "1234567\tx"}},
    {"blanks at the margin", "Margin", {std::string(71, 'a') + "  b", repeated("abcdefghi ", 8), "end"}},
    {"a first blank before a word up to the margin", "Blank", {" " + std::string(71, 'x')}},
    {"a tab across the margin", "Tab at 70", {std::string(70, 'a') + "\tb"}},
    {"an empty last line", "Last", {"Text", ""}},
    {"a word longer than the margin", "Long word", {"See " + std::string(90, 'w') + " and more", "next"}},
    {"a long word alone on the last line", "Long last", {"first", std::string(75, 'z')}},
    {"PC characters", "Caf\xC3\xA9", {"Caf\xC3\xA9 \xE2\x96\x91\xE2\x96\x91 open", "\xC2\xBD price"}},
};

// The words of a command line as bash reads them, each printed with a NUL after it.
std::vector<std::string> shellWords(const std::string& command) {
    // The command goes into the loop unquoted, so bash itself undoes the quoting, and `"$w"` then
    // keeps each word in one piece. The NUL marks the end because a word may hold blanks, tabs or
    // line ends but never a NUL.
    writeFile("words.sh", "for w in " + command + "; do printf '%s\\0' \"$w\"; done\n");
    // The system shell sees only this fixed line. The command under test is read from the file by
    // bash, which knows the $'...' form that not every sh has.
    EXPECT_EQ(std::system("bash words.sh > words.out"), 0);
    auto out = readFile("words.out");
    std::vector<std::string> words;
    // Each word stops at its NUL and the next starts one past it: "post", NUL, "-s", NUL gives the
    // words at 0 to 4 and 5 to 7, then the search from 8 finds nothing and ends the loop. An empty
    // word is kept as an empty string.
    for (std::size_t at = 0, end; (end = out.find('\0', at)) != std::string::npos; at = end + 1)
        words.push_back(out.substr(at, end - at));
    return words;
}

// Puts `end` after the last line too, so {"Text", ""} with LF becomes "Text", LF, LF. The keyboard
// has Enter only between lines; the comparison with it therefore also checks that the final line
// end of a file closes its last line and opens no further one.
std::string joined(const std::vector<std::string>& lines, const std::string& end) {
    std::string text;
    for (const auto& line : lines) text += line + end;
    return text;
}

class PostTest : public CommandTest {
protected:
    void SetUp() override {
        CommandTest::SetUp();
        // Set after the base class has done its own set-up, so nothing there can replace it.
        today = kDay;
    }

    // A board folder with the settings and some old news.
    static void makeBoard(const fs::path& at) {
        // Raises no error for a folder that is already there, which lets a test make the current
        // folder its board with makeBoard(".").
        fs::create_directories(at);
        writeFile(at / "dezidu.cfg", kSettingsBytes);
        // The old news is fixed text, so an expected file can be spelled out as the new block
        // followed by these bytes, and an unchanged file is recognised by comparing with them
        // alone.
        writeFile(at / "NEWS.TXT", kOldAscii);
        writeFile(at / "NEWS.ANS", kOldAnsi);
    }

    // The full-screen program in `at`: the menu's second item, the subject, the lines with Enter
    // between them, F2.
    static void typeIn(const fs::path& at, const Typed& bulletin) {
        // The program finds its settings and news by names relative to the current folder, so the
        // process has to move into the board. The caller's own relative names hold again only
        // after the move back at the end.
        auto previous = fs::current_path();
        fs::current_path(at);
        copyScreenImages();
        HeadlessFrontEnd terminal;
        terminal.setToday(kDay);
        Platform machine(terminal);
        terminal.type("x<Down><Enter>");
        // The keyboard gives the PC's bytes.
        std::string keys = utf8ToCp437(bulletin.subject) + "\r";
        // Enter goes before each line but the first: {"Hello", "World"} is typed as Hello, Enter,
        // World, and {"Text", ""} as Text, Enter, which leaves the cursor on an empty last line.
        for (std::size_t i = 0; i < bulletin.lines.size(); ++i) keys += (i > 0 ? "\r" : "") + utf8ToCp437(bulletin.lines[i]);
        // pressKeys() is given the bytes themselves, while type() reads key names in angle
        // brackets; a bulletin's text goes in by this way so that nothing in it can be taken for a
        // key name.
        terminal.pressKeys(keys);
        terminal.pressKeys(extendedKey(scan::F2));
        auto end = runProgram(machine);
        EXPECT_EQ(end.exitStatus, 0);
        // A key left over would mean that the program ended before it had taken the whole
        // bulletin.
        EXPECT_EQ(terminal.keysLeft(), 0u);
        fs::remove(at / "data1.dat");
        fs::remove(at / "data2.dat");
        fs::current_path(previous);
    }
};

// Each bulletin is published three times on three equal boards: typed, from a file and from
// standard input. The typed one serves as the expected result, so no wrapped text is spelled out
// here.
TEST_F(PostTest, FromAFileAndFromStandardInputIsWhatTheFullScreenProgramPublishes) {
    for (const auto& bulletin : kTypedBulletins) {
        SCOPED_TRACE(bulletin.what);
        // Every case starts from new boards; on the old ones the bulletins of earlier cases would
        // pile up above the old news.
        fs::remove_all("typed");
        fs::remove_all("file");
        fs::remove_all("stdin");
        makeBoard("typed");
        typeIn("typed", bulletin);
        makeBoard("file");
        writeFile("body.txt", joined(bulletin.lines, "\n"));
        // The body lies beside the boards, so its full path is given; with -C the command works in
        // the board's folder, where a plain "body.txt" would not be found.
        auto fromFile = run({"-C", "file", "post", "-s", bulletin.subject, fs::absolute("body.txt").string()});
        EXPECT_EQ(fromFile.status, 0) << fromFile.err;
        makeBoard("stdin");
        // This run varies what the file run fixed: the long form of the subject option, no FILE
        // argument at all, and CR LF line ends in place of LF. None of these may change a byte of
        // the news.
        auto fromInput = run({"-C", "stdin", "post", "--subject=" + bulletin.subject}, joined(bulletin.lines, "\r\n"));
        EXPECT_EQ(fromInput.status, 0) << fromInput.err;

        for (const char* news : {"NEWS.TXT", "NEWS.ANS"}) {
            SCOPED_TRACE(news);
            auto typed = readFile(fs::path("typed") / news);
            EXPECT_NE(typed, readFile(fs::path("file") / "dezidu.cfg"));
            EXPECT_EQ(readFile(fs::path("file") / news), typed);
            EXPECT_EQ(readFile(fs::path("stdin") / news), typed);
        }
        // The post replaces the news files, and whatever it needs for that must be gone from the
        // board's folder afterwards.
        for (const char* board : {"file", "stdin"})
            EXPECT_EQ(folderContents(board), (std::set<std::string>{"dezidu.cfg", "NEWS.TXT", "NEWS.ANS"}));
        // A post that succeeds says nothing on either stream; joining the four texts checks them
        // all at once.
        EXPECT_EQ(fromFile.out + fromFile.err + fromInput.out + fromInput.err, "");
    }
    EXPECT_TRUE(temporariesLeft().empty());
}

TEST_F(PostTest, PcCharactersGoInAsTheirBytes) {
    makeBoard(".");
    auto result = run({"post", "-s", "Caf\xC3\xA9", "-"}, "Caf\xC3\xA9 \xE2\x96\x91\xE2\x96\x91 open\n");
    ASSERT_EQ(result.status, 0) << result.err;
    // In the plain file é is the byte 0x82 and the light shade 0xB0, each body line ends in a
    // blank before its CR LF, and the new block stands ahead of the old news.
    EXPECT_EQ(readFile("NEWS.TXT"), kEqualsDashes +
                                        "\r\n\r\nSubject : Caf\x82\r\nDate    : 03-07-1994\r\n\r\nCaf\x82 \xB0\xB0 open \r\n"
                                        "\r\nPosted with Dezidu\r\n" + kOldAscii);
    // The same text with its colours: labels in 1;37, the subject and the date in 1;32, the body
    // in 1;36 and the footer in 1;33.
    EXPECT_EQ(readFile("NEWS.ANS"),
              kColouredEqualsDashes +
                  "\r\n\r\n\x1b[1;37mSubject : \x1b[1;32mCaf\x82\r\n\x1b[1;37mDate    : \x1b[1;32m03-07-1994\r\n\r\n"
                  "\x1b[1;36mCaf\x82 \xB0\xB0 open \r\n\r\n\x1b[1;33mPosted with Dezidu\r\n" + kOldAnsi);
}

TEST_F(PostTest, ACharacterWithoutAPcByteStopsThePostBeforeAnythingIsWritten) {
    makeBoard(".");
    const struct {
        std::vector<std::string> arguments;
        std::string input;
        // The place the message must give. Columns count characters from 1, not bytes: "at last "
        // fills columns 1 to 8, so the character after it is in column 9, and the one after "10 "
        // is in column 4.
        std::string named;
    } cases[] = {
        {{"post", "-s", "Smile"}, "Good news\nat last \xF0\x9F\x98\x80\n", "standard input, line 2, column 9: the character U+1F600"},
        {{"post", "-s", "10 \xF0\x9F\x98\x80"}, "Body\n", "the subject, column 4"},
        {{"post", "-s", "Escape"}, "\x1b[5mBlink\n", "line 1, column 1"},
        // --strict keeps the refusal of typographic characters.
        {{"post", "--strict", "-s", "Prices"}, "Coffee\n1,50 \xE2\x82\xAC a cup\n", "standard input, line 2, column 6: the character U+20AC"},
        {{"post", "--strict", "-s", "10 \xE2\x82\xAC"}, "Body\n", "the subject, column 4"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.named);
        auto result = run(c.arguments, c.input);
        EXPECT_EQ(result.status, 1);
        auto lines = linesOf(result.err);
        // One line means that the first bad character ends the command, with no usage text after
        // it: the arguments were right, the text was not.
        ASSERT_EQ(lines.size(), 1u) << result.err;
        EXPECT_EQ(lines[0].rfind("dezidu: post: ", 0), 0u) << lines[0];
        EXPECT_NE(lines[0].find(c.named), std::string::npos) << lines[0];
        EXPECT_TRUE(lines[0].ends_with("; nothing was posted")) << lines[0];
        EXPECT_EQ(result.out, "");
    }
    EXPECT_EQ(readFile("NEWS.TXT"), kOldAscii);
    EXPECT_EQ(readFile("NEWS.ANS"), kOldAnsi);
    // "tmp" belongs to the test's folder and is there before any post; the other three names are
    // what makeBoard wrote.
    EXPECT_EQ(folderContents(), (std::set<std::string>{"dezidu.cfg", "NEWS.TXT", "NEWS.ANS", "tmp"}));
    EXPECT_TRUE(temporariesLeft().empty());
}

// A paste from a web page posts with plain stand-ins, in the subject and the body alike, and
// stderr says how many characters were replaced; the bulletin is the one the same plain text
// gives.
TEST_F(PostTest, TypographicCharactersArePostedAsPlainStandIns) {
    fs::create_directories("pasted");
    fs::create_directories("plain");
    makeBoard("pasted");
    makeBoard("plain");
    // The 7 in the notice is three in the subject (two quotation marks and the dash) and four in
    // the body (apostrophe, ellipsis, bullet and euro sign). The no-break space is not counted, as
    // the PC has a byte of its own for it, 0xFF.
    auto pasted = run({"-C", "pasted", "post", "-s", "\u201CFree\u201D downloads \u2014 today"},
                      "It\u2019s on\u2026 \u2022 10 \u20AC\u00A0off\n");
    EXPECT_EQ(pasted.status, 0) << pasted.err;
    EXPECT_EQ(pasted.out, "");
    EXPECT_EQ(linesOf(pasted.err),
              std::vector<std::string>{
                  "dezidu: post: 7 typographic characters were replaced by a plain stand-in (--strict refuses them)"});
    auto plain = run({"-C", "plain", "post", "-s", "\"Free\" downloads - today"}, "It's on... \u2219 10 EUR\u00A0off\n");
    EXPECT_EQ(plain.status, 0) << plain.err;
    EXPECT_EQ(plain.err, "");
    for (const char* news : {"NEWS.TXT", "NEWS.ANS"}) EXPECT_EQ(readFile(fs::path("pasted") / news), readFile(fs::path("plain") / news));
    EXPECT_NE(readFile("pasted/NEWS.TXT").find("Subject : \"Free\" downloads - today\r\n"), std::string::npos);
    EXPECT_NE(readFile("pasted/NEWS.TXT").find("It's on... \xF9 10 EUR\xFF" "off \r\n"), std::string::npos);
}

// The subject line, "Subject : " and the subject, must fit the 79 columns callers see whole.
TEST_F(PostTest, ASubjectWhoseLineIsWiderThan79ColumnsIsRefused) {
    makeBoard(".");
    // The widest subject that fits: "Subject : " takes 10 columns, and 10 + 69 = 79.
    auto fits = run({"post", "-s", std::string(69, 's')}, "Body\n");
    EXPECT_EQ(fits.status, 0) << fits.err;
    // Read after the post that fits, so that the refused ones are measured against a file that
    // already holds its bulletin.
    auto before = readFile("NEWS.TXT");
    const struct {
        std::string subject;
        // The width is that of the line as it would be posted. 70 letters give 10 + 70 = 80 and
        // 105 give 115; 67 letters and an ellipsis would be 78 as typed, but the ellipsis is
        // posted as three dots, which makes 10 + 67 + 3 = 80.
        const char* width;
    } cases[] = {{std::string(70, 'w'), "80"}, {std::string(105, 'w'), "115"}, {std::string(67, 'e') + "\u2026", "80"}};
    for (const auto& c : cases) {
        auto refused = run({"post", "-s", c.subject}, "Body\n");
        EXPECT_EQ(refused.status, 1);
        EXPECT_EQ(linesOf(refused.err),
                  std::vector<std::string>{std::string("dezidu: post: the subject makes its line ") + c.width +
                                           " columns wide; at most 79 fit (a subject of 69 characters); nothing was posted"});
    }
    EXPECT_EQ(readFile("NEWS.TXT"), before);
}

TEST_F(PostTest, AFailureNamesTheFileItsCauseAndTheErrorNumber) {
    makeBoard(".");
    // Only the plain file's path leads into a folder that does not exist; the ANSI file's path is
    // good.
    writeFile("dezidu.cfg", settingsBytes("NOWHERE/NEWS.TXT", "NEWS.ANS"));
    auto result = run({"post", "-s", "S"}, "Body\n");
    EXPECT_EQ(result.status, 1);
    auto lines = linesOf(result.err);
    ASSERT_EQ(lines.size(), 1u) << result.err;
    EXPECT_NE(lines[0].find("NOWHERE"), std::string::npos) << lines[0];
    EXPECT_NE(lines[0].find("(error 76)"), std::string::npos) << lines[0];

    // The settings still name the bad folder, yet the message is about the body alone: a body that
    // cannot be opened is told before the news paths come into play.
    auto missing = run({"post", "-s", "S", "no-such-body.txt"});
    EXPECT_EQ(missing.status, 1);
    EXPECT_EQ(linesOf(missing.err),
              std::vector<std::string>{"dezidu: post: open no-such-body.txt: No such file or directory (error 53)"});
    // The path of this file was good throughout, so its old bytes show that a failure on one news
    // file holds back the other as well.
    EXPECT_EQ(readFile("NEWS.ANS"), kOldAnsi);
    EXPECT_TRUE(temporariesLeft().empty());
}

TEST_F(PostTest, WithoutSettingsNothingIsCreated) {
    auto result = run({"post", "-s", "S"}, "Body\n");
    EXPECT_EQ(result.status, 1);
    auto lines = linesOf(result.err);
    ASSERT_EQ(lines.size(), 1u) << result.err;
    EXPECT_NE(lines[0].find("dezidu.cfg"), std::string::npos);
    EXPECT_NE(lines[0].find("(error 53)"), std::string::npos);
    // No settings file was made and no news file either; the folder holds what it held before the
    // command.
    EXPECT_EQ(folderContents(), (std::set<std::string>{"tmp"}));
}

// A rescue copy is the text the editor held, in CP437: posted with --cp437, it gives byte for byte
// the bulletin that F2 on that text would have published; the line that names the copy gives the
// command that posts it.
TEST_F(PostTest, ARescueCopyPostedAsPcTextIsTheBulletinF2WouldHavePublished) {
    const std::string subject = "Caf\xC3\xA9 at 8";  // "Café at 8"
    // Both runs below take this script, so they differ only in how they end. It covers what a
    // rescue copy could lose: PC bytes, a word of 80 letters that has to be broken, an empty line
    // from two Enters, blanks at the start of a line, and a last line without Enter.
    const std::string keys = "x<Down><Enter>" + utf8ToCp437(subject) + "<Enter>Tables \xB0\xB1 outside<Enter>" +
                             std::string(80, 'w') + " wrapped<Enter><Enter>  -- the sysop";
    // Plays a script on a new board. Returns the report carried by the termination, or an empty
    // string if the program came to its own end.
    auto runKeys = [&](const fs::path& at, const std::string& script, int signal) {
        makeBoard(at);
        auto previous = fs::current_path();
        fs::current_path(at);
        copyScreenImages();
        HeadlessFrontEnd terminal;
        terminal.setToday(kDay);
        terminal.type(script);
        // Asked for before the program starts, but the copy is later compared with the whole text,
        // so the test holds only if the typed keys are taken before the termination is.
        if (signal != 0) terminal.requestTermination(signal);
        Platform machine(terminal);
        std::string report;
        try {
            auto end = runProgram(machine);
            EXPECT_EQ(end.exitStatus, 0) << end.errorLine;
        } catch (const TerminationRequested& request) {
            // A termination leaves runProgram() as an exception, not as a return value, and the
            // report on the rescued bulletin travels with it.
            report = request.report;
        }
        fs::remove("data1.dat");
        fs::remove("data2.dat");
        fs::current_path(previous);
        return report;
    };
    runKeys("published", keys + "<F2>", 0);
    auto report = runKeys("hung-up", keys, SIGHUP);
    // With the doubled backslashes read by the compiler, the command holds \xc3\xa9 as eight plain
    // ASCII characters, which bash turns back into the two bytes of é.
    const std::string command = "dezidu post --cp437 -s $'Caf\\xc3\\xa9 at 8' dezidu.sav";
    EXPECT_EQ(report, "the bulletin being written is kept in dezidu.sav; to post it: " + command);
    // Hanging up keeps the text but publishes nothing.
    EXPECT_EQ(readFile("hung-up/NEWS.TXT"), kOldAscii);

    // The command as the shell gives it to the program, run in the board's folder.
    auto words = shellWords(command);
    // The six are the program's name, post, --cp437, -s, the subject and the file, so the subject
    // is the word at index 4.
    ASSERT_EQ(words.size(), 6u);
    EXPECT_EQ(words[4], subject);
    // The program's name is left out, as run() takes only the arguments, and -C goes first so that
    // the bare name dezidu.sav is looked for in the board where the copy was kept.
    auto posted = run({"-C", "hung-up", words[1], words[2], words[3], words[4], words[5]});
    EXPECT_EQ(posted.status, 0) << posted.err;
    EXPECT_EQ(posted.err, "");
    for (const char* news : {"NEWS.TXT", "NEWS.ANS"}) {
        SCOPED_TRACE(news);
        EXPECT_NE(readFile(fs::path("published") / news), readFile(fs::path("hung-up") / "dezidu.sav"));
        EXPECT_EQ(readFile(fs::path("hung-up") / news), readFile(fs::path("published") / news));
    }

    // The same copy with LF line ends, as an editor may save it again, posts the same.
    auto lf = readFile("hung-up/dezidu.sav");
    // Only the CR is erased, so the LF moves to `at` and the search can go on from there without
    // skipping anything: in "ok", CR, LF the CR at 2 goes and the LF takes its place.
    for (std::size_t at = lf.find("\r\n"); at != std::string::npos; at = lf.find("\r\n", at)) lf.erase(at, 1);
    writeFile("lf.sav", lf);
    // A new board, because the one that was hung up has the bulletin on top by now and a second
    // post would add another block.
    makeBoard("again");
    auto again = run({"-C", "again", "post", "--cp437", "-s", subject, fs::absolute("lf.sav").string()});
    EXPECT_EQ(again.status, 0) << again.err;
    for (const char* news : {"NEWS.TXT", "NEWS.ANS"}) EXPECT_EQ(readFile(fs::path("again") / news), readFile(fs::path("published") / news));

    // Bytes the editor never saves are refused, with their place.
    writeFile("bad.sav", "ok\r\n\x1b[2J\r\n");
    auto bad = run({"-C", "again", "post", "--cp437", "-s", "S", fs::absolute("bad.sav").string()});
    EXPECT_EQ(bad.status, 1);
    EXPECT_NE(bad.err.find("bad.sav, line 2, column 1: the control byte 0x1B cannot be posted; nothing was posted"),
              std::string::npos) << bad.err;
}

// The words of a rescue copy's command reach the program as they were, whatever they hold.
TEST_F(PostTest, TheCommandOfARescueCopyIsQuotedForTheShell) {
    // Each word holds something a shell would act on or that quoting may spoil: a blank, an
    // apostrophe, a backslash, a variable, backquotes, a star, double quotes, a tab and characters
    // outside ASCII.
    const std::string words[] = {"Meeting", "two words", "it's", "back\\slash", "$HOME and `ls` and *",
                                 "Caf\xC3\xA9's \"menu\" \xE2\x80\x94 new", "-dash", "tab\there"};
    std::string command;
    for (const auto& word : words) {
        auto quoted = shellQuoted(word);
        // The quoted form must be printable ASCII alone, 32 to 126, so that it survives any
        // terminal: the tab, 9, and the bytes of é, 0xC3 and 0xA9, have to appear as escapes.
        for (unsigned char c : quoted) EXPECT_TRUE(c >= 32 && c < 127) << quoted;
        command += quoted + " ";
    }
    EXPECT_EQ(shellWords(command), std::vector<std::string>(std::begin(words), std::end(words)));
    // A word with nothing to protect stays as it is, which keeps the printed command readable.
    EXPECT_EQ(shellQuoted("dezidu.sav.3"), "dezidu.sav.3");
}

// A dry run writes the block the post then puts on top, byte for byte, and changes nothing.
TEST_F(PostTest, ADryRunPrintsExactlyTheBlockThatThePostThenWrites) {
    // A colour code is a bar and exactly two digits, so |1502:00 is the code 15 followed by the
    // text 02:00. The tab and the long repeated part make the preview and the post expand and wrap
    // alike, with the codes read as colours and with the codes as text.
    const std::string body = "Tonight |04at |17|1502:00|07:\n\tthe modem lines; " + repeated("more words |12here ", 6) + "\n";
    const struct {
        const char* what;
        std::vector<std::string> options;
        const char* news;
        std::string old;
    } cases[] = {
        {"ANSI", {}, "NEWS.ANS", kOldAnsi},
        {"plain", {"--plain"}, "NEWS.TXT", kOldAscii},
        {"ANSI with codes", {"--codes"}, "NEWS.ANS", kOldAnsi},
        {"plain with codes", {"--codes", "--plain"}, "NEWS.TXT", kOldAscii},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        fs::remove_all("board");
        makeBoard("board");
        std::vector<std::string> dry = {"-C", "board", "post", "-s", "Down", "--dry-run"};
        dry.insert(dry.end(), c.options.begin(), c.options.end());
        auto preview = run(dry, body);
        ASSERT_EQ(preview.status, 0) << preview.err;
        EXPECT_EQ(preview.err, "");
        EXPECT_EQ(readFile("board/NEWS.TXT"), kOldAscii);
        EXPECT_EQ(readFile("board/NEWS.ANS"), kOldAnsi);
        EXPECT_EQ(folderContents("board"), (std::set<std::string>{"dezidu.cfg", "NEWS.TXT", "NEWS.ANS"}));
        EXPECT_TRUE(temporariesLeft().empty());

        // The real post writes both news files, so --plain has no place here; only --codes changes
        // what is written and has to be carried over.
        std::vector<std::string> post = {"-C", "board", "post", "-s", "Down"};
        // Looks at the first option alone, so a case that uses --codes must list it first.
        if (!c.options.empty() && c.options[0] == "--codes") post.push_back("--codes");
        ASSERT_EQ(run(post, body).status, 0);
        // The preview and the old news put together must be the whole file, which leaves no room
        // for even one byte more or less between them.
        EXPECT_EQ(readFile(fs::path("board") / c.news), preview.out + c.old);
    }
}

// The look at whether the files are in step reads the files the post then replaces, as it found
// them under its lock, never the news paths again: a link changed meanwhile cannot have it look
// at one file and write another.
TEST_F(PostTest, TheStepIsCheckedOnTheFilesThePostReplaces) {
    makeBoard(".");
    fs::create_directory("store");
    fs::rename("NEWS.TXT", "store/plain.txt");
    fs::create_symlink("store/plain.txt", "NEWS.TXT");
    // Used here for its log of the file operations; no fault is set.
    FaultyFileSystem disk;
    auto posted = runOn(disk, {"post", "-s", "Linked"}, "Body\n");
    ASSERT_EQ(posted.status, 0) << posted.err;
    const auto& log = disk.log();
    // Only what comes after the lock matters: from there on the command must keep to the files it
    // found.
    auto locked = std::find_if(log.begin(), log.end(), [](const std::string& e) { return e.starts_with("lock "); });
    ASSERT_NE(locked, log.end());
    int resolvedReads = 0;
    for (auto entry = locked; entry != log.end(); ++entry) {
        EXPECT_FALSE(entry->starts_with("open NEWS.TXT reading")) << *entry;
        // Matched anywhere in the entry, so whatever path stands before store/ in the log makes no
        // difference.
        if (entry->find("store/plain.txt reading") != std::string::npos) ++resolvedReads;
    }
    EXPECT_GE(resolvedReads, 2) << "the step's look and the old news both read the file the link ends at";
    // Read at the place the link ends at, which shows that the bulletin was written there.
    EXPECT_NE(readFile("store/plain.txt").find("Subject : Linked"), std::string::npos);
}

TEST_F(PostTest, PipeCodesAreColoursInTheAnsiFileAndGoneFromThePlainOne) {
    makeBoard(".");
    auto result = run({"post", "-s", "Colours", "--codes"}, "|12Red|17 on blue |14yellow ||x |24\n");
    ASSERT_EQ(result.status, 0) << result.err;
    // The codes 12, 17 and 14 leave no trace, while "||x" and "|24" are no colour codes and stay
    // in the text.
    EXPECT_EQ(readFile("NEWS.TXT"), kEqualsDashes +
                                        "\r\n\r\nSubject : Colours\r\nDate    : 03-07-1994\r\n\r\n"
                                        "Red on blue yellow ||x |24 \r\n\r\nPosted with Dezidu\r\n" + kOldAscii);
    // |12 becomes ESC[1;31m and |17 only adds the background, ESC[44m. |14 sends its colour and
    // then the blue background again, so a change of text colour does not lose the background.
    EXPECT_EQ(readFile("NEWS.ANS"),
              kColouredEqualsDashes +
                  "\r\n\r\n\x1b[1;37mSubject : \x1b[1;32mColours\r\n\x1b[1;37mDate    : \x1b[1;32m03-07-1994\r\n\r\n"
                  "\x1b[1;36m\x1b[1;31mRed\x1b[44m on blue \x1b[1;33m\x1b[44myellow ||x |24 \r\n\r\n"
                  "\x1b[1;33mPosted with Dezidu\r\n" + kOldAnsi);
    // Without --codes they are text in both.
    ASSERT_EQ(run({"post", "-s", "Text"}, "|12Red\n").status, 0);
    EXPECT_NE(readFile("NEWS.TXT").find("\r\n|12Red \r\n"), std::string::npos);
    EXPECT_NE(readFile("NEWS.ANS").find("\x1b[1;36m|12Red \r\n"), std::string::npos);
    // The list has the newest bulletin first, as the files do, and the pipe codes do not upset its
    // reading of the blocks.
    EXPECT_EQ(run({"list"}).out, "  1  1994-03-07  Text\n  2  1994-03-07  Colours\n");
}

TEST_F(PostTest, PlainGoesOnlyWithADryRun) {
    makeBoard(".");
    auto result = run({"post", "-s", "S", "--plain"}, "Body\n");
    // Status 2 is a mistake in the arguments, as against 1 for a post that fails.
    EXPECT_EQ(result.status, 2);
    EXPECT_EQ(readFile("NEWS.TXT"), kOldAscii);
}

// The sysop's editor, a real program: a shell script that writes what it is told into its file.
class EditTest : public PostTest {
protected:
    // `text` becomes the format of the script's printf, inside single quotes: write a line end as
    // backslash and n, and use no apostrophe and no percent sign. `status` is what the editor
    // exits with after it has written.
    std::string editorWriting(const std::string& name, const std::string& text, int status = 0) {
        auto path = folder.path() / name;
        writeFile(path, "#!/bin/sh\nprintf '" + text + "' > \"$1\"\nexit " + std::to_string(status) + "\n");
        fs::permissions(path, fs::perms::owner_all);
        return path.string();
    }
    // The one file kept in one folder of $TMPDIR, with its name as stderr gave it.
    fs::path keptFile(const std::string& err) {
        auto left = temporariesLeft();
        EXPECT_EQ(left.size(), 1u);
        if (left.empty()) return {};
        auto folderLeft = temporaries_ / *left.begin();
        auto files = folderContents(folderLeft);
        EXPECT_EQ(files.size(), 1u);
        auto file = folderLeft / *files.begin();
        EXPECT_NE(err.find(file.string()), std::string::npos) << err;
        struct stat st {};
        EXPECT_EQ(::stat(folderLeft.c_str(), &st), 0);
        // The folder is open to its owner alone, as it holds text that was not published; the mask
        // drops the bits that tell the kind of file.
        EXPECT_EQ(st.st_mode & 0777, 0700u);
        return file;
    }
};

TEST_F(EditTest, TheTextWrittenInTheEditorIsPosted) {
    makeBoard(".");
    environment["EDITOR"] = editorWriting("editor.sh", "Hello\\nWorld\\n");
    auto result = run({"post", "--edit", "-s", "Meeting"});
    EXPECT_EQ(result.status, 0) << result.err;
    EXPECT_EQ(readFile("NEWS.TXT"), kNewAscii);
    EXPECT_EQ(readFile("NEWS.ANS"), kNewAnsi);
    EXPECT_TRUE(temporariesLeft().empty());

    // $VISUAL comes before $EDITOR.
    environment["VISUAL"] = editorWriting("visual.sh", "Second\\n");
    EXPECT_EQ(run({"post", "-s", "Two", "--edit"}).status, 0);
    // The offset is that of the first match: the separator line and two CR LF, 4 bytes, come
    // before the subject. That puts the second bulletin at the top of the file, not merely
    // somewhere in it.
    EXPECT_EQ(readFile("NEWS.TXT").find("Subject : Two\r\nDate    : 03-07-1994\r\n\r\nSecond \r\n"),
              kEqualsDashes.size() + 4);
}

TEST_F(EditTest, WhatKeepsTheTextFromBeingPostedKeepsTheFileThatHoldsText) {
    const struct {
        const char* what;
        std::string text;
        // What the editor exits with; `exitStatus` is what the command must then exit with. A file
        // with only line ends counts as nothing written and gives 2, an editor that fails gives 1
        // whatever it wrote.
        int status;
        int exitStatus;
        std::string kept;  // none: no file is kept
    } cases[] = {
        {"the editor fails", "Half a bulletin\\n", 1, 1, "Half a bulletin\n"},
        {"a character without a PC byte", "\xF0\x9F\x98\x80 5\\n", 0, 1, "\xF0\x9F\x98\x80 5\n"},
        {"nothing was written", "\\n\\n", 0, 2, ""},
        {"the editor fails on an empty file", "", 1, 1, ""},
    };
    makeBoard(".");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        environment["EDITOR"] = editorWriting("editor.sh", c.text, c.status);
        auto result = run({"post", "--edit", "-s", "S"});
        EXPECT_EQ(result.status, c.exitStatus);
        // With status 2 three more lines follow the message; a failure has the message alone.
        EXPECT_EQ(linesOf(result.err).size(), c.exitStatus == 2 ? 4u : 1u) << result.err;
        auto said = linesOf(result.err)[0];
        // The first and the last find agree only if the phrase stands there once, so two parts of
        // the program cannot both have added it.
        EXPECT_EQ(said.find("nothing was posted"), said.rfind("nothing was posted")) << said;
        EXPECT_NE(said.find("nothing was posted"), std::string::npos) << said;
        if (c.kept.empty()) {
            EXPECT_EQ(said.find("kept"), std::string::npos) << said;
            EXPECT_TRUE(temporariesLeft().empty());
        } else {
            auto file = keptFile(result.err);
            EXPECT_EQ(readFile(file), c.kept);
            // Unlike the command for a rescue copy, this one has no --cp437, as the editor's file
            // is kept in the UTF-8 it was written in.
            EXPECT_TRUE(said.ends_with("; to post it: dezidu post -s S " + file.string())) << said;
            // keptFile() expects exactly one folder among the temporaries, so this one must go
            // before the next case runs.
            fs::remove_all(file.parent_path());
        }
        EXPECT_EQ(readFile("NEWS.TXT"), kOldAscii);
        EXPECT_EQ(readFile("NEWS.ANS"), kOldAnsi);
    }
}

}  // namespace
}  // namespace dezidu::testing
