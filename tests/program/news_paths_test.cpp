// News paths that cannot be published to: refused before the subject prompt when they are so at
// the start, and, when they become so while the bulletin is written, the bulletin kept in a rescue
// copy with both news files as they were. Also what a publication keeps of the files it replaces.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <set>
#include <string>

#include "publish/expected_news.hpp"
#include "shell/run.hpp"
#include "support/fault_checks.hpp"
#include "support/faulty_file_system.hpp"
#include "support/refused_path.hpp"
#include "support/settings_text.hpp"
#include "support/test_machine.hpp"

namespace dezidu::testing {
namespace {

namespace fs = std::filesystem;

// Joined with kBulletin in run() to make one key script. The keys are queued before the program
// starts, so a wrong count here would send the subject and body to the wrong prompt.
constexpr const char* kIntoTheMenuItem = "x<Down><Enter>";
// The first word answers the subject prompt and so comes back as "-s Meeting" in the expected
// error lines. The two after it are body lines, and F2 saves.
constexpr const char* kBulletin = "Meeting<Enter>Hello<Enter>World<F2>";
// The saved body byte for byte: CR LF line ends and a space after "World", although none is typed
// in kBulletin. The rescue copy is compared with exactly these bytes.
const std::string kBody = "Hello\r\nWorld \r\n";

class NewsChecksTest : public ::testing::Test {
protected:
    // Constructed before SetUp runs. The tests use relative names throughout, so they rely on this
    // folder being the current one.
    TemporaryFolder folder;

    // Also called by hand inside test loops, after emptyCurrentFolder, to give each case a fresh
    // start, so it must stay repeatable within one test. It writes no dezidu.cfg: a test has to
    // write its own before it runs the program.
    void SetUp() override {
        copyScreenImages();
        writeFile("news.txt", kOldAscii);
        writeFile("news.ans", kOldAnsi);
    }

    // Plays a whole session: the keys are queued first, then the program runs until it ends. The
    // terminal is replaced each time so that nothing typed or shown in an earlier case is carried
    // over, and the date is fixed because the published text contains it.
    ProgramEnd run(FileSystem& disk, const std::string& keys) {
        terminal = HeadlessFrontEnd{};
        terminal.setToday({1994, 3, 7});
        terminal.type(keys);
        Platform machine(terminal, disk);
        auto end = runProgram(machine);
        // The machine is gone once this method returns, so the final screen is kept in the fixture
        // for checks such as showsErrorReport.
        screen = machine.screen;
        return end;
    }

    HeadlessFrontEnd terminal;
    ScreenMemory screen;
};

TEST_F(NewsChecksTest, APathThatCannotBePublishedToIsReportedBeforeAnythingIsTyped) {
    fs::create_directory("newsdir");
    // Makes HERE\DEZIDU.TMP a second way to the body file in the current folder. Comparing the
    // path as text with the working file's name would miss it.
    fs::create_directory_symlink(".", "here");
    // Opening a FIFO normally blocks until its other end is opened too, so a program that opened
    // this one before looking at its type could hang the test.
    ASSERT_EQ(mkfifo("news.fifo", 0644), 0);
    fs::create_symlink("/dev/null", "null.txt");
    // The plain and coloured paths go into the settings in that order, and one of the two is at
    // fault in each case. They are written in upper case with backslashes while the disk holds
    // lower-case names, and the message must repeat the spelling of the settings.
    const struct {
        const char* name;
        std::string plain, coloured;
        int number;
        std::string detail;
    } cases[] = {
        {"an empty path", "", "NEWS.ANS", 64, "the news file path is empty"},
        {"a working file", "NEWS.TXT", "DEZIDU.ASC", 64, "the news file DEZIDU.ASC is the working file dezidu.asc"},
        {"the body file through a linked folder", "HERE\\DEZIDU.TMP", "NEWS.ANS", 64,
         "the news file HERE\\DEZIDU.TMP is the working file DEZIDU.TMP"},
        {"the settings file", "NEWS.TXT", "DEZIDU.CFG", 64, "the news file DEZIDU.CFG is Dezidu's own file dezidu.cfg"},
        {"the settings file by a hard link", "CFGLINK.TXT", "NEWS.ANS", 64,
         "the news file CFGLINK.TXT is Dezidu's own file dezidu.cfg"},
        {"a screen image", "DATA2.DAT", "NEWS.ANS", 64, "the news file DATA2.DAT is Dezidu's own file data2.dat"},
        {"a rescue copy", "NEWS.TXT", "DEZIDU.SAV.3", 64, "the news file DEZIDU.SAV.3 is a rescue copy"},
        {"a folder that does not exist", "MISSING\\NEWS.TXT", "NEWS.ANS", 76, "the folder of the news file MISSING\\NEWS.TXT does not exist"},
        {"a folder", "NEWSDIR", "NEWS.ANS", 64, "the news file NEWSDIR is a folder"},
        {"a FIFO", "NEWS.TXT", "NEWS.FIFO", 64, "the news file NEWS.FIFO is not a regular file"},
        {"a device behind a link", "NULL.TXT", "NEWS.ANS", 64, "the news file NULL.TXT is not a regular file"},
        {"a device", "/DEV/NULL", "NEWS.ANS", 64, "the news file /DEV/NULL is not a regular file"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        writeFile("dezidu.cfg", settingsBytes(c.plain, c.coloured));
        // A hard link cannot be made over an existing name, so the one from the previous case goes
        // first; in the first case there is none, and remove then merely returns false. Linking
        // after the settings are written makes sure that both names lead to the current settings
        // file.
        fs::remove("cfglink.txt");
        fs::create_hard_link("dezidu.cfg", "cfglink.txt");
        // Taken after the settings and the link are in place, so that any difference found later
        // is the program's doing.
        auto before = folderContents();
        FaultyFileSystem disk;
        auto shown = refusalOnCompose(disk);
        EXPECT_TRUE(shown.waited);
        EXPECT_NE(shown.box.find("ERROR " + std::to_string(c.number) + ": "), std::string::npos) << shown.box;
        // With position 0, rfind looks at the very start alone, so this asks whether the reason
        // begins with the detail. More text may follow it.
        EXPECT_EQ(shown.reason.rfind(c.detail, 0), 0u) << shown.reason;
        EXPECT_EQ(shown.subjectRow.find("Subject:"), std::string::npos);
        EXPECT_EQ(folderContents(), before);
        EXPECT_EQ(readFile("news.txt"), kOldAscii);
        EXPECT_EQ(readFile("news.ans"), kOldAnsi);
        // Run as root, a publication that renamed a new file over the device would have put a
        // regular file in its place.
        EXPECT_TRUE(fs::is_character_file("/dev/null"));
    }
}

// The web page and the feed are checked with the news files, by the same rules, and each must be a
// file of its own.
TEST_F(NewsChecksTest, AWebPageOrFeedThatCannotBeWrittenIsReportedBeforeAnythingIsTyped) {
    fs::create_directory("newsdir");
    // The lines are added to settings whose two news paths are good, so the refusal must come from
    // the page or the feed. In the last case news.htm and NEWS.HTM differ in case alone and
    // neither exists, so the clash has to be found from the names, not by comparing files on disk.
    const struct {
        const char* name;
        std::string lines;
        int number;
        std::string detail;
    } cases[] = {
        {"a folder that does not exist", "html = MISSING\\NEWS.HTM\r\n", 76,
         "the folder of the news file MISSING\\NEWS.HTM does not exist"},
        {"a folder", "feed = NEWSDIR\r\n", 64, "the news file NEWSDIR is a folder"},
        {"the settings file", "html = DEZIDU.CFG\r\n", 64, "the news file DEZIDU.CFG is Dezidu's own file dezidu.cfg"},
        {"the ANSI news file", "html = NEWS.ANS\r\n", 64,
         "the web page NEWS.ANS is the ANSI file too (NEWS.ANS): give it a file of its own"},
        {"the page's file", "html = news.htm\r\nfeed = NEWS.HTM\r\n", 64,
         "the web page news.htm is the feed file too (NEWS.HTM): give it a file of its own"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        writeFile("dezidu.cfg", settingsBytes("NEWS.TXT", "NEWS.ANS") + c.lines);
        auto before = folderContents();
        FaultyFileSystem disk;
        auto shown = refusalOnCompose(disk);
        EXPECT_TRUE(shown.waited);
        EXPECT_NE(shown.box.find("ERROR " + std::to_string(c.number) + ": "), std::string::npos) << shown.box;
        EXPECT_EQ(shown.reason.rfind(c.detail, 0), 0u) << shown.reason;
        EXPECT_EQ(shown.subjectRow.find("Subject:"), std::string::npos);
        EXPECT_EQ(folderContents(), before);
        EXPECT_EQ(readFile("news.txt"), kOldAscii);
        EXPECT_EQ(readFile("news.ans"), kOldAnsi);
    }
}

TEST_F(NewsChecksTest, AFolderThatMayNotBeWrittenIsReportedBeforeAnythingIsTyped) {
    // As root every folder may be written: the answer of the system is made to say no.
    writeFile("dezidu.cfg", settingsBytes("NEWS.TXT", "NEWS.ANS"));
    // The two errors must lead to different numbers: EACCES to 75, EROFS to 70.
    for (int error : {EACCES, EROFS}) {
        FaultyFileSystem disk;
        // The check of news.txt itself is left to answer normally. If it failed as well, the
        // refusal could name the news file instead of its folder, which is what the reason below
        // must start with.
        disk.failFirst(Operation::checkWritable, [](const std::string& path, const std::string&) {
            return fs::path(path).filename() != "news.txt";
        }, error);
        auto shown = refusalOnCompose(disk);
        EXPECT_NE(shown.box.find(std::string("ERROR ") + (error == EACCES ? "75" : "70") + ": "), std::string::npos)
            << shown.box;
        EXPECT_EQ(shown.reason.rfind("the folder ", 0), 0u) << shown.reason;
        EXPECT_NE(shown.reason.find(" may not be written"), std::string::npos) << shown.reason;
    }
}

// What changes while the bulletin is written is met after F2: the body is kept, the news files
// stay as they were, and no working file is left.
TEST_F(NewsChecksTest, APathThatFailsAfterF2KeepsTheBulletinAndTheNewsFiles) {
    const struct {
        const char* name;
        std::string plain, coloured;
        // What happens to the disk at the moment the body is saved, after the check before the
        // subject prompt has passed.
        std::function<void()> meanwhile;
        // Left empty where the change on disk is enough to cause the failure. The permission case
        // passes 1 as the number of calls to let through, so the check before the subject prompt
        // succeeds and the later one fails.
        std::function<void(FaultyFileSystem&)> fault;
        int number;
    } cases[] = {
        {"the news folder is removed", "NEWS\\NEWS.TXT", "NEWS\\NEWS.ANS", [] { fs::remove_all("news"); }, {}, 76},
        {"the news file becomes a FIFO", "NEWS.TXT", "NEWS.ANS",
         [] {
             // The old file has to go first, since mkfifo fails on a name that exists.
             fs::remove("news.ans");
             mkfifo("news.ans", 0644);
         },
         {}, 64},
        {"the news file becomes a link to a device", "NEWS.TXT", "NEWS.ANS",
         [] {
             fs::remove("news.txt");
             fs::create_symlink("/dev/null", "news.txt");
         },
         {}, 64},
        {"the disk is full", "NEWS.TXT", "NEWS.ANS", [] {},
         [](FaultyFileSystem& disk) { disk.failFor(Operation::write, "dezidu.ans", ENOSPC); }, 61},
        {"no permission for the news file", "NEWS.TXT", "NEWS.ANS", [] {},
         [](FaultyFileSystem& disk) { disk.failFor(Operation::checkWritable, "news.ans", EACCES, 1); }, 75},
        {"a news file not there before, and a full disk", "NEWS.TXT", "FIRST.ANS", [] {},
         [](FaultyFileSystem& disk) { disk.failFor(Operation::write, "dezidu.ans", ENOSPC); }, 61},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        emptyCurrentFolder();
        SetUp();
        // Made for every case, though the settings of the first alone point into it. That case
        // removes it again while the bulletin is written.
        fs::create_directory("news");
        writeFile("news/news.txt", kOldAscii);
        writeFile("news/news.ans", kOldAnsi);
        writeFile("dezidu.cfg", settingsBytes(c.plain, c.coloured));
        FaultyFileSystem disk;
        // The editor's save is the second time the body file is written (the first is the
        // scratch file of the start).
        int bodyWrites = 0;
        // The count is kept inside the condition: && stops at other names, so it rises with closes
        // of DEZIDU.TMP and equals 2 a single time. The change on disk therefore happens once,
        // right after the editor's save.
        disk.actAt(Operation::close, [&](const std::string& path, const std::string&) {
            return fs::path(path).filename() == "DEZIDU.TMP" && ++bodyWrites == 2;
        }, c.meanwhile);
        // Calling an empty std::function throws, hence the test before the call.
        if (c.fault) c.fault(disk);
        // The names expected afterwards are those from before the run plus the rescue copy, less
        // the folder that one case removes. FIRST.ANS is not among them, so a news file that did
        // not exist before must not be left behind by the failed publication.
        auto expected = folderContents();
        expected.insert("dezidu.sav");
        if (std::string(c.name) == "the news folder is removed") expected.erase("news");

        auto end = run(disk, std::string(kIntoTheMenuItem) + kBulletin);

        EXPECT_EQ(end.exitStatus, 1);
        EXPECT_EQ(end.errorLine.rfind("error " + std::to_string(c.number) + ": ", 0), 0u) << end.errorLine;
        EXPECT_TRUE(end.errorLine.ends_with("; the news files are unchanged, the bulletin is kept in dezidu.sav; to post it: dezidu post --cp437 -s Meeting dezidu.sav"))
            << end.errorLine;
        EXPECT_TRUE(showsErrorReport(screen, c.number));
        EXPECT_EQ(readFile("dezidu.sav"), kBody);
        EXPECT_EQ(folderContents(), expected);
        for (const auto& [name, old] : {std::pair{"news.txt", kOldAscii}, std::pair{"news.ans", kOldAnsi}}) {
            // In two cases one of these names is now a FIFO or leads to a device. is_regular_file
            // follows links, so both are passed over; reading the FIFO would block.
            if (!fs::is_regular_file(name)) continue;
            EXPECT_EQ(readFile(name), old) << name;
        }
        EXPECT_TRUE(fs::is_character_file("/dev/null"));
    }
}

// The paths are looked at again once the news folder is locked, not taken from the look before:
// a news path that has become one of Dezidu's own files meanwhile is refused then.
TEST_F(NewsChecksTest, APathThatBecomesDezidusOwnFileBeforeTheLockIsTakenIsRefusedUnderIt) {
    // The first two cases turn the news path into one of the program's files. The third works the
    // other way round: OTHER.ANS stays as it is, and dezidu.exp appears as a second name for it.
    const struct {
        const char* name;
        std::string coloured;
        std::function<void()> meanwhile;
        std::string detail;
    } cases[] = {
        {"the news file becomes a hard link to the settings", "NEWS.ANS",
         [] {
             fs::remove("news.ans");
             fs::create_hard_link("dezidu.cfg", "news.ans");
         },
         "the news file NEWS.ANS is Dezidu's own file dezidu.cfg"},
        {"the news file becomes a link to a screen image", "NEWS.ANS",
         [] {
             fs::remove("news.ans");
             fs::create_symlink("data2.dat", "news.ans");
         },
         "the news file NEWS.ANS is Dezidu's own file data2.dat"},
        {"the side file is made as a name of the news file", "OTHER.ANS",
         [] { fs::create_hard_link("other.ans", "dezidu.exp"); },
         "the news file OTHER.ANS is Dezidu's own file dezidu.exp"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        emptyCurrentFolder();
        SetUp();
        writeFile("other.ans", kOldAnsi);
        const auto settings = settingsBytes("NEWS.TXT", c.coloured);
        writeFile("dezidu.cfg", settings);
        const auto image = readFile("data2.dat");
        FaultyFileSystem disk;
        // The lock taken after the editor's save (the second time the body file is written) is
        // the one of the publication, after its first look at the paths.
        int bodyWrites = 0;
        // This hook merely counts, so its action is empty. The next one reads the same counter:
        // locks taken while it is below 2 pass untouched, and the change comes at a lock taken
        // after the save.
        disk.actAt(Operation::close, [&](const std::string& path, const std::string&) {
            return fs::path(path).filename() == "DEZIDU.TMP" && ++bodyWrites == 2;
        }, [] {});
        disk.actAt(Operation::lockFolder, [&](const std::string&, const std::string&) { return bodyWrites >= 2; },
                   c.meanwhile);

        auto end = run(disk, std::string(kIntoTheMenuItem) + kBulletin);

        EXPECT_EQ(end.exitStatus, 1);
        EXPECT_EQ(end.errorLine.rfind("error 64: " + c.detail, 0), 0u) << end.errorLine;
        EXPECT_TRUE(end.errorLine.ends_with("the bulletin is kept in dezidu.sav; to post it: dezidu post --cp437 -s Meeting dezidu.sav"))
            << end.errorLine;
        EXPECT_EQ(readFile("dezidu.sav"), kBody);
        // Settings and screen image are compared with their bytes from before the run, because
        // writing through the new link would have changed them under their own names.
        EXPECT_EQ(readFile("dezidu.cfg"), settings);
        EXPECT_EQ(readFile("data2.dat"), image);
        EXPECT_EQ(readFile("news.txt"), kOldAscii);
        EXPECT_EQ(readFile("other.ans"), kOldAnsi);
    }
}

TEST_F(NewsChecksTest, ANewsFileNameNearTheSystemsLimitIsReplaced) {
    // 246 letters and the 4 of ".TXT" make 250, where Linux file systems commonly allow 255 bytes.
    // A temporary name made by adding more than five characters to the news file's name would be
    // too long to create.
    std::string longName(246, 'N');
    longName += ".TXT";
    ASSERT_EQ(longName.size(), 250u);
    writeFile(longName, kOldAscii);
    writeFile("dezidu.cfg", settingsBytes(longName, "NEWS.ANS"));
    FaultyFileSystem disk;
    auto end = run(disk, std::string(kIntoTheMenuItem) + kBulletin);
    EXPECT_EQ(end.exitStatus, 0) << end.errorLine;
    EXPECT_EQ(readFile(longName), kNewAscii);
    EXPECT_EQ(readFile("news.ans"), kNewAnsi);
}

TEST_F(NewsChecksTest, AReplacedFileKeepsItsOwnerAndPermissionsButNotItsSpecialBits) {
    writeFile("dezidu.cfg", settingsBytes("NEWS.TXT", "NEWS.ANS"));
    // Giving a file to another user normally takes root, so the owner is changed and checked in
    // that case alone; the permissions are checked for any user.
    bool root = geteuid() == 0;
    if (root) {
        ASSERT_EQ(chown("news.txt", 65534, 65534), 0);
    }
    // Done after chown, which may clear the set-user-ID and set-group-ID bits. 07640 is 0640 with
    // all three special bits set.
    ASSERT_EQ(chmod("news.txt", 07640), 0);
    ASSERT_EQ(chmod("news.ans", 0604), 0);
    // A link planted where a working file goes is not followed.
    fs::create_symlink("victim.txt", "dezidu.asc");
    FaultyFileSystem disk;
    auto end = run(disk, std::string(kIntoTheMenuItem) + kBulletin);
    ASSERT_EQ(end.exitStatus, 0) << end.errorLine;
    EXPECT_EQ(readFile("news.txt"), kNewAscii);
    struct stat plain {}, coloured {};
    ASSERT_EQ(stat("news.txt", &plain), 0);
    ASSERT_EQ(stat("news.ans", &coloured), 0);
    // The mask drops the file type but keeps the special bits, so 0640 shows that 07000 was taken
    // off while the rest of 07640 stayed.
    EXPECT_EQ(plain.st_mode & 07777, 0640u);
    EXPECT_EQ(coloured.st_mode & 07777, 0604u);
    if (root) {
        EXPECT_EQ(plain.st_uid, 65534u);
        EXPECT_EQ(plain.st_gid, 65534u);
    }
    // The link pointed to a name that did not exist. Writing through it would have created
    // victim.txt.
    EXPECT_FALSE(fs::exists("victim.txt"));
    // The working files were made new, for the owner alone.
    int madeNew = 0;
    // Each match adds one, so the total of 2 stands for one exclusive creation of dezidu.asc and
    // one of dezidu.ans.
    for (const auto& entry : disk.log())
        madeNew += entry.rfind("open dezidu.asc newExclusive", 0) == 0 || entry.rfind("open dezidu.ans newExclusive", 0) == 0;
    EXPECT_EQ(madeNew, 2);
}

TEST_F(NewsChecksTest, ABodyLeftAtTheStartIsKeptAsTheNextRescueCopy) {
    writeFile("dezidu.cfg", settingsBytes("NEWS.TXT", "NEWS.ANS"));
    // With this name taken, the body left behind must go to dezidu.sav.1 and the earlier copy must
    // keep its text.
    writeFile("dezidu.sav", "an earlier one\r\n");
    writeFile("DEZIDU.TMP", "Written before the kill\r\n");
    FaultyFileSystem disk;
    // Leaves without composing anything, so the rescue must come from the start of the program and
    // not from a publication.
    auto end = run(disk, "x<Esc>");
    EXPECT_EQ(end.exitStatus, 0);
    // The whole list is compared, so a second notice would fail too. The command says SUBJECT as a
    // word to fill in, unlike the "-s Meeting" of a bulletin whose subject was typed in the same
    // run.
    EXPECT_EQ(end.notices,
              std::vector<std::string>{"a bulletin left in DEZIDU.TMP by an earlier run is kept in dezidu.sav.1; to post it: "
                                                "dezidu post --cp437 -s SUBJECT dezidu.sav.1"});
    EXPECT_EQ(readFile("dezidu.sav.1"), "Written before the kill\r\n");
    EXPECT_EQ(readFile("dezidu.sav"), "an earlier one\r\n");
    // Both spellings are looked for, since they are different files where the file system tells
    // upper from lower case.
    EXPECT_FALSE(fs::exists("DEZIDU.TMP"));
    EXPECT_FALSE(fs::exists("dezidu.tmp"));
}

}  // namespace
}  // namespace dezidu::testing
