// The whole program on a failing disk: the error numbers and words the sysop sees, the editor's
// error chain when F2 fails, and a publication broken off at every single file operation, by a
// failure or by the process dying there. Afterwards each news file and dezidu.cfg holds its whole
// old or its whole new content, and the report names what failed.
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <map>
#include <set>

#include "config/settings_file.hpp"
#include "editor/recording_front_end.hpp"
#include "publish/web/news_feed.hpp"
#include "publish/web/news_page.hpp"
#include "publish/web/page_stamp.hpp"
#include "publish/expected_news.hpp"
#include "shell/run.hpp"
#include "support/program_run.hpp"
#include "support/fault_checks.hpp"
#include "support/faulty_file_system.hpp"
#include "support/test_machine.hpp"
#include "support/settings_text.hpp"

namespace dezidu::testing {
namespace {

namespace fs = std::filesystem;

const std::string kSettings = settingsBytes();
// The web page and the feed beside the news files, made from the ANSI news by the same update.
const std::string kWebSettings = kSettings + "html = news.htm\r\nfeed = news.xml\r\nboard = The Pit\r\n";
const std::string kOldPage = "the old page\n", kOldFeed = "the old feed\n";
constexpr const char* kPublish = "x<Down><Enter>Meeting<Enter>Hello<Enter>World<F2>";
// The body those keys save.
const std::string kBody = "Hello\r\nWorld \r\n";
// A start that leaves at once from the menu.
constexpr const char* kStartAndLeave = "x<Esc>";

// The rescue copies in the current folder, by name.
std::map<std::string, std::string> rescueCopies() {
    std::map<std::string, std::string> copies;
    for (const auto& name : folderContents())
        if (lowerCase(name).rfind("dezidu.sav", 0) == 0) copies[name] = readFile(name);
    return copies;
}

// Dezidu's own files beside the news files: new files not yet in place, and the record.
std::vector<std::string> leftBesideTheNews() {
    std::vector<std::string> names;
    for (const auto& name : folderContents())
        if (name.rfind(".dezidu-", 0) == 0) names.push_back(name);
    return names;
}

// How often each operation was called in the first `count` entries of a log.
std::map<Operation, int> callsIn(const std::vector<std::string>& log, std::size_t count) {
    std::map<Operation, int> calls;
    for (std::size_t i = 0; i < count && i < log.size(); ++i)
        for (Operation op : kEveryOperation)
            if (log[i].rfind(std::string(operationName(op)) + " ", 0) == 0) ++calls[op];
    return calls;
}

class PublicationFaultTest : public ::testing::Test {
protected:
    TemporaryFolder folder;

    void SetUp() override { resetFolder(); }

    void resetFolder() {
        emptyCurrentFolder();
        copyScreenImages();
        writeFile("dezidu.cfg", web ? kWebSettings : kSettings);
        writeFile("news.txt", kOldAscii);
        writeFile("news.ans", kOldAnsi);
        if (web) {
            writeFile("news.htm", kOldPage);
            writeFile("news.xml", kOldFeed);
        }
    }

    // The whole program on `disk` with `keys`; the last screen memory is kept in `screen`. With
    // `otherDisk`, the working files lie on another file system than the news files.
    ProgramEnd run(FaultyFileSystem& disk, std::string_view keys) {
        if (otherDisk) {
            for (const char* name : {".dezidu-plain.new", ".dezidu-ansi.new", ".dezidu-page.new", ".dezidu-feed.new"})
                disk.renameAcrossDevices(name);
        }
        auto run = runWholeProgram(disk, keys, CalendarDate{1994, 3, 7});
        screen = run.screen;
        return run.end;
    }

    // An undisturbed run: how often each operation is called up to the end of the editor's
    // save, and in the whole run.
    void countPublicationCalls(std::map<Operation, int>& beforePublishing, std::map<Operation, int>& inAll) {
        FaultyFileSystem dry;
        ASSERT_EQ(run(dry, kPublish).exitStatus, 0);
        ASSERT_EQ(readFile("news.txt"), kNewAscii);
        ASSERT_EQ(readFile("news.ans"), kNewAnsi);
        if (web) {
            ASSERT_EQ(withoutStamp(readFile("news.htm")), newPage());
            ASSERT_EQ(readFile("news.xml"), newFeed());
        }
        const auto& log = dry.log();
        std::size_t saved = 0;
        std::string saveFd;
        // The start-up's scratch file has the same name: the save is the last one closed before
        // the first working file is opened.
        for (std::size_t i = 0; i < log.size() && log[i].rfind("open dezidu.asc", 0) != 0; ++i) {
            if (log[i].rfind("open DEZIDU.TMP writing -> ", 0) == 0) saveFd = log[i].substr(log[i].rfind(' ') + 1);
            if (!saveFd.empty() && log[i] == "close " + saveFd) saved = i + 1;
        }
        ASSERT_GT(saved, 0u) << "the editor's save was not found in the log";
        beforePublishing = callsIn(log, saved);
        inAll = callsIn(log, log.size());
    }

    // Every news file whole, old or new, all of them alike; the bulletin kept where it was not
    // published; nothing of the update left.
    void expectAllKept() {
        auto ascii = readFile("news.txt");
        auto ansi = readFile("news.ans");
        bool asciiNew = ascii == kNewAscii, ansiNew = ansi == kNewAnsi;
        EXPECT_TRUE(asciiNew || ascii == kOldAscii) << "the ASCII news file is neither old nor new:\n" << ascii;
        EXPECT_TRUE(ansiNew || ansi == kOldAnsi) << "the ANSI news file is neither old nor new:\n" << ansi;
        EXPECT_EQ(asciiNew, ansiNew) << "one news file has the bulletin and the other not";
        if (web) {
            auto page = withoutStamp(readFile("news.htm"));
            auto feed = readFile("news.xml");
            EXPECT_TRUE(page == kOldPage || page == newPage()) << "the web page is neither old nor new:\n" << page;
            EXPECT_TRUE(feed == kOldFeed || feed == newFeed()) << "the feed is neither old nor new:\n" << feed;
            EXPECT_EQ(page == newPage(), ansiNew) << "the web page and the news files differ in what they hold";
            EXPECT_EQ(feed == newFeed(), ansiNew) << "the feed and the news files differ in what they hold";
        }
        if (asciiNew) {
            EXPECT_EQ(rescueCopies(), (std::map<std::string, std::string>{})) << "a published bulletin is kept as well";
        } else {
            EXPECT_EQ(rescueCopies(), (std::map<std::string, std::string>{{"dezidu.sav", kBody}})) << "the bulletin is lost";
        }
        EXPECT_EQ(readFile("dezidu.cfg"), web ? kWebSettings : kSettings);
        EXPECT_EQ(leftBesideTheNews(), std::vector<std::string>{});
        for (const char* working : {"dezidu.tmp", "dezidu.asc", "dezidu.ans", "dezidu.htm", "dezidu.xml"})
            EXPECT_FALSE(fileExists(working)) << working;
    }

    // The page and the feed of the new news, as the update writes them.
    Settings webSettings() const {
        Settings settings;
        settings.boardName = "The Pit";
        return settings;
    }
    std::string newPage() const {
        std::string page;
        writeNewsPage(kNewAnsi, pageOptionsOf(webSettings()), [&](std::string_view text) { page += text; });
        return withoutStamp(page);
    }
    std::string newFeed() const {
        std::string feed;
        writeNewsFeed(kNewAnsi, feedOptionsOf(webSettings(), localToday()), [&](std::string_view text) { feed += text; });
        return feed;
    }

    void failingAtEveryCall();
    void dyingAtEveryCall();

    ScreenMemory screen;
    bool otherDisk = false;
    bool web = false;  // the settings name a web page and a feed too
};

// Where the working files lie: on the news files' file system, or on another one.
const char* diskName(bool other) { return other ? "working files on another disk" : "working files beside the news"; }

TEST_F(PublicationFaultTest, TheUnhandledErrorReportGivesTheNumberOfEachFailure) {
    const struct {
        int errnoValue;
        int number;
    } cases[] = {{ENOSPC, 61}, {EACCES, 75}, {EIO, 57}, {EROFS, 70}, {ENOENT, 53}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.number);
        resetFolder();
        FaultyFileSystem disk;
        disk.failFor(Operation::open, "dezidu.asc", c.errnoValue);
        auto end = run(disk, kPublish);
        EXPECT_EQ(end.exitStatus, 1);
        EXPECT_TRUE(end.keepScreen);
        EXPECT_EQ(end.errorLine, "error " + std::to_string(c.number) + ": open dezidu.asc: " + std::strerror(c.errnoValue) +
                                     "; the news files are unchanged, the bulletin is kept in dezidu.sav; to post it: dezidu post --cp437 -s Meeting dezidu.sav");
        EXPECT_EQ(readFile("dezidu.sav"), kBody);
        EXPECT_TRUE(showsErrorReport(screen, c.number));
        // What was printed before the failure stays; the closing message never comes.
        EXPECT_TRUE(showsText(screen, "Formatting ASCII News File ... "));
        EXPECT_FALSE(showsText(screen, "Formatting ANSI News File"));
        EXPECT_FALSE(showsText(screen, "Thanks for using Dezidu!"));
        EXPECT_EQ(readFile("news.txt"), kOldAscii);
        EXPECT_EQ(readFile("news.ans"), kOldAnsi);
        EXPECT_EQ(readFile("dezidu.cfg"), kSettings);
        EXPECT_EQ(folderContents(), (std::set<std::string>{"data1.dat", "data2.dat", "dezidu.cfg", "news.txt", "news.ans",
                                                           "dezidu.sav"}));
    }
}

// F2 on a failing disk: each failing step of the save is named in the message box and waits for
// its key; the editor stays open with the text, and a later F2 publishes it.
class FailedSaveInCompositionTest : public PublicationFaultTest {
protected:
    // Each message is shown before its key comes.
    static void acknowledge(RecordingFrontEnd& terminal, std::string_view key) {
        terminal.inner.changeLocks({});
        terminal.inner.type(key);
    }
};

TEST_F(FailedSaveInCompositionTest, EachFailureIsNamedAndTheNextF2Publishes) {
    const struct {
        Operation op;
        int errnoValue;
        std::vector<std::string> messages;
    } cases[] = {
        // After a failed open nothing is open to write to.
        {Operation::open, ENOENT, {"FILE NOT ACCESSABLE", "IMPROPER FILE LOGIC"}},
        {Operation::open, EACCES, {"BAD PATH/FILE", "IMPROPER FILE LOGIC"}},
        {Operation::open, EROFS, {"FILE LOCK", "IMPROPER FILE LOGIC"}},
        {Operation::open, ENOSPC, {"DISK IS FULL", "IMPROPER FILE LOGIC"}},
        {Operation::open, EIO, {"DEVICE I/O", "IMPROPER FILE LOGIC"}},
        // A short text reaches the disk when the file is closed.
        {Operation::write, ENOSPC, {"DISK IS FULL"}},
        {Operation::write, EIO, {"DEVICE I/O"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(operationName(c.op)) + " " + std::strerror(c.errnoValue));
        resetFolder();
        FaultyFileSystem disk;
        // Start-up's scratch file has the same name: the save is the second time it is written.
        disk.failFor(c.op, "dezidu.tmp", c.errnoValue, 1, 1);
        RecordingFrontEnd terminal;
        terminal.inner.setToday({1994, 3, 7});
        terminal.inner.type("x<Down><Enter>Meeting<Enter>Hello<Enter>Worl<F2>");
        for (std::size_t i = 0; i < c.messages.size(); ++i) acknowledge(terminal, i == 0 ? "<Home>" : "a");
        terminal.inner.changeLocks({});
        // The editor is open again with the text: the typing goes on where the cursor stood.
        terminal.inner.type("d<F2>");
        Platform machine(terminal, disk);
        auto end = runProgram(machine);

        EXPECT_EQ(terminal.messages(), c.messages);
        EXPECT_EQ(terminal.inner.tones(), std::vector<ToneRecord>(c.messages.size(), ToneRecord{50, ticks(5)}));
        EXPECT_EQ(terminal.inner.keysLeft(), 0u);
        EXPECT_EQ(end.exitStatus, 0) << end.errorLine;
        EXPECT_EQ(readFile("news.txt"), kNewAscii);
        EXPECT_EQ(readFile("news.ans"), kNewAnsi);
        EXPECT_EQ(folderContents(), (std::set<std::string>{"data1.dat", "data2.dat", "dezidu.cfg", "news.txt", "news.ans"}));
    }
}

// After a run on a failing disk: the report names what failed, and a run that ended without an
// error has published.
void expectReportAfterFailure(const ProgramEnd& end, const ScreenMemory& screen, const FaultyFileSystem& disk) {
    if (end.exitStatus == 0) {
        EXPECT_EQ(readFile("news.txt"), kNewAscii) << "a run that did not publish ended as if it had";
        EXPECT_EQ(readFile("news.ans"), kNewAnsi) << "a run that did not publish ended as if it had";
        EXPECT_TRUE(showsText(screen, "Thanks for using Dezidu!"));
        return;
    }
    EXPECT_EQ(end.exitStatus, 1);
    ASSERT_EQ(end.errorLine.rfind("error ", 0), 0u) << end.errorLine;
    int number = std::atoi(end.errorLine.c_str() + 6);
    EXPECT_TRUE(showsErrorReport(screen, number)) << end.errorLine;
    EXPECT_FALSE(showsText(screen, "Thanks for using Dezidu!"));
    // The report names a file whose operation failed.
    EXPECT_TRUE(namesAFailedFile(end.errorLine, disk)) << end.errorLine << " names none of the failed files";
}

// After the next start: both news files whole and both old or both new, and the bulletin in
// them or in a rescue copy, once; the settings untouched and nothing of the publication left.
void PublicationFaultTest::failingAtEveryCall() {
    for (bool other : {false, true}) {
        SCOPED_TRACE(diskName(other));
        otherDisk = other;
        resetFolder();
        // From the end of the editor's save on, the publication runs without a key; each of its
        // calls is made to fail in turn.
        std::map<Operation, int> before, total;
        ASSERT_NO_FATAL_FAILURE(countPublicationCalls(before, total));

        int failedRuns = 0;
        int runs = forEachFailingCall(before, total, [&](FaultyFileSystem& disk) {
            resetFolder();
            auto end = run(disk, kPublish);
            failedRuns += end.exitStatus != 0;
            EXPECT_GE(disk.faultsFired(), 1);
            expectReportAfterFailure(end, screen, disk);
            // A publication the failure broke off after its commit is finished by the next start.
            FaultyFileSystem sound;
            auto next = run(sound, kStartAndLeave);
            EXPECT_EQ(next.exitStatus, 0) << next.errorLine;
            expectAllKept();
        });
        std::cout << "[          ] " << diskName(other) << ": " << runs << " publications, " << failedRuns
                  << " of them ended by the failure\n";
        EXPECT_GT(failedRuns, 0);
    }
}

void PublicationFaultTest::dyingAtEveryCall() {
    for (bool other : {false, true}) {
        SCOPED_TRACE(diskName(other));
        otherDisk = other;
        resetFolder();
        std::map<Operation, int> before, total;
        ASSERT_NO_FATAL_FAILURE(countPublicationCalls(before, total));

        int crashes = forEachDyingCall({Operation::open, Operation::write, Operation::close, Operation::sync,
                                        Operation::setPermissions, Operation::setOwner, Operation::rename,
                                        Operation::remove, Operation::syncDirectory, Operation::lockFolder,
                                        Operation::startWriteBack},
                                       before, total, [&](Operation op, int nth, bool tear) {
            resetFolder();
            auto dying = [&](FaultyFileSystem& disk) { return run(disk, kPublish).exitStatus; };
            EXPECT_EQ(exitStatusOfRunDyingAt(op, nth, tear, dying), FaultyFileSystem::kCrashExitCode)
                << "the process did not reach the call";
            // What the news files hold the moment it died: each whole.
            auto ascii = readFile("news.txt");
            auto ansi = readFile("news.ans");
            EXPECT_TRUE(ascii == kOldAscii || ascii == kNewAscii) << ascii.size() << " bytes:\n" << ascii;
            EXPECT_TRUE(ansi == kOldAnsi || ansi == kNewAnsi) << ansi.size() << " bytes:\n" << ansi;
            if (web) {
                auto page = withoutStamp(readFile("news.htm"));
                auto feed = readFile("news.xml");
                EXPECT_TRUE(page == kOldPage || page == newPage()) << page.size() << " bytes:\n" << page;
                EXPECT_TRUE(feed == kOldFeed || feed == newFeed()) << feed.size() << " bytes:\n" << feed;
            }

            // The next start finishes the pair or keeps the bulletin.
            FaultyFileSystem sound;
            auto next = run(sound, kStartAndLeave);
            EXPECT_EQ(next.exitStatus, 0) << next.errorLine;
            expectAllKept();
            bool published = readFile("news.txt") == kNewAscii;
            EXPECT_EQ(next.notices.size(), published ? 0u : 1u);

            // And the next publication goes ahead, with nothing left over afterwards.
            auto after = run(sound, kPublish);
            EXPECT_EQ(after.exitStatus, 0) << after.errorLine;
            EXPECT_EQ(leftBesideTheNews(), std::vector<std::string>{});
            EXPECT_EQ(temporariesIn(), std::vector<std::string>{});
            for (const char* working : {"dezidu.tmp", "dezidu.asc", "dezidu.ans", "dezidu.htm", "dezidu.xml"})
                EXPECT_FALSE(fileExists(working)) << working;
            EXPECT_EQ(readFile("news.txt").substr(0, kNewAscii.size() - kOldAscii.size()), kNewAscii.substr(0, kNewAscii.size() - kOldAscii.size()));
        });
        std::cout << "[          ] " << diskName(other) << ": the publication died at " << crashes << " different moments\n";
    }
}

TEST_F(PublicationFaultTest, APublicationFailingAtAnyFileOperationLeavesWholeFiles) { failingAtEveryCall(); }

// The process dies at one file operation of the publication (a kill, a power cut): the files it
// leaves are each whole, old or new, and the next start puts all of them alike. Run in a child
// process for each operation.
TEST_F(PublicationFaultTest, APublicationDyingAtAnyFileOperationLeavesWholeFiles) { dyingAtEveryCall(); }

// The same with the web page and the feed: the four files of the update.
TEST_F(PublicationFaultTest, APublicationWithThePageAndTheFeedFailingAtAnyFileOperationLeavesWholeFiles) {
    web = true;
    failingAtEveryCall();
}

TEST_F(PublicationFaultTest, APublicationWithThePageAndTheFeedDyingAtAnyFileOperationLeavesWholeFiles) {
    web = true;
    dyingAtEveryCall();
}

}  // namespace
}  // namespace dezidu::testing
