// Putting the new news files in place when something goes wrong: a failing file operation, or the
// program killed half-way. Each news file must hold its whole old or its whole new content.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <map>
#include <set>
#include <thread>

#include "config/settings.hpp"
#include "platform/files/file_system.hpp"
#include "headless/headless_front_end.hpp"
#include "platform/machine/platform.hpp"
#include "publish/expected_news.hpp"
#include "publish/news_files.hpp"
#include "publish/news_formats.hpp"
#include "publish/publication.hpp"
#include "shell/run.hpp"
#include "support/fault_checks.hpp"
#include "support/faulty_file_system.hpp"
#include "support/refused_path.hpp"
#include "support/test_machine.hpp"
#include "support/settings_text.hpp"

namespace dezidu {
namespace {

using testing::settingsBytes;

using testing::FaultyFileSystem;
using testing::folderContents;
using testing::kNewAnsi;
using testing::kNewAscii;
using testing::kOldAnsi;
using testing::kOldAscii;
using testing::temporariesIn;
using testing::Operation;
using testing::kColouredEqualsDashes;
using testing::kEqualsDashes;
using testing::readFile;
using testing::TemporaryFolder;
using testing::writeFile;
namespace fs = std::filesystem;

const std::string kSettingsBytes = settingsBytes();
const std::string kBody = "Hello\r\nWorld \r\n";

class FailedPublicationTest : public ::testing::Test {
protected:
    TemporaryFolder folder;
    HeadlessFrontEnd terminal;
    FaultyFileSystem files;
    Platform machine{terminal, files};

    void SetUp() override {
        testing::copyScreenImages();
        writeFile("dezidu.cfg", kSettingsBytes);
        writeFile("news.txt", kOldAscii);
        writeFile("news.ans", kOldAnsi);
        terminal.setToday({1994, 3, 7});
    }

    ProgramEnd publish() {
        terminal.type("x<Down><Enter>Meeting<Enter>Hello<Enter>World<F2>");
        return runProgram(machine);
    }

    bool reported(int number) const {
        for (int row = 1; row <= 25; ++row)
            if (machine.screen.rowText(row).rfind("Error " + std::to_string(number) + " ", 0) == 0) return true;
        return false;
    }
};

TEST_F(FailedPublicationTest, BeforeTheCommitTheNewsFilesStayOldAndTheBulletinIsKept) {
    struct Case {
        const char* name;
        Operation op;
        const char* file;
        int skip;  // calls on the file that go through first (the check before the subject prompt)
        int error;
        int number;
    } cases[] = {
        {"the ASCII news file may no longer be written", Operation::checkWritable, "news.txt", 1, EACCES, 75},
        {"the ANSI news file may no longer be written", Operation::checkWritable, "news.ans", 1, EROFS, 70},
        {"the disk fills while building", Operation::write, "dezidu.ans", 0, ENOSPC, 61},
        {"the working file cannot be moved beside the news file", Operation::rename, ".dezidu-plain.new", 0, EIO, 57},
        {"the new ANSI file does not reach the disk", Operation::sync, ".dezidu-ansi.new", 0, EIO, 57},
        {"the old file's permissions cannot be given", Operation::setPermissions, ".dezidu-plain.new", 0, EPERM, 75},
        {"the old file's owner cannot be given", Operation::setOwner, ".dezidu-ansi.new", 0, EIO, 57},
        {"the disk fills with the record", Operation::write, ".dezidu-publication", 0, ENOSPC, 61},
        {"the record does not reach the disk", Operation::sync, ".dezidu-publication", 0, EIO, 57},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        testing::emptyCurrentFolder();
        SetUp();
        files.clearFaults();
        files.resetCounts();
        files.failFor(c.op, c.file, c.error, c.skip, 1);

        auto end = publish();

        EXPECT_EQ(files.faultsFired(), 1) << "the fault was not met";
        EXPECT_EQ(end.exitStatus, 1);
        EXPECT_EQ(end.errorLine.rfind("error " + std::to_string(c.number) + ": ", 0), 0u) << end.errorLine;
        EXPECT_TRUE(end.errorLine.ends_with("; the news files are unchanged, the bulletin is kept in dezidu.sav; to post it: dezidu post --cp437 -s Meeting dezidu.sav"))
            << end.errorLine;
        EXPECT_TRUE(reported(c.number));
        EXPECT_EQ(readFile("news.txt"), kOldAscii);
        EXPECT_EQ(readFile("news.ans"), kOldAnsi);
        EXPECT_EQ(readFile("dezidu.sav"), kBody);
        // Nothing else of the publication is left: no working file, nothing beside the news files.
        EXPECT_EQ(folderContents(), (std::set<std::string>{"data1.dat", "data2.dat", "dezidu.cfg", "news.txt", "news.ans",
                                                           "dezidu.sav"}));
    }
}

TEST_F(FailedPublicationTest, AfterTheCommitTheNextStartFinishesThePair) {
    // The rename over the ASCII file fails: the record is on disk, so nothing goes back.
    files.failFor(Operation::rename, "news.txt", EIO, 0, 1);
    auto end = publish();
    EXPECT_EQ(end.exitStatus, 1);
    EXPECT_EQ(end.errorLine.rfind("error 57: put in place ", 0), 0u) << end.errorLine;
    EXPECT_TRUE(end.errorLine.ends_with("; the bulletin is published: the next start finishes putting the news files in place"))
        << end.errorLine;
    EXPECT_FALSE(fs::exists("dezidu.sav"));

    HeadlessFrontEnd next;
    next.type("x<Esc>");
    Platform again(next);
    auto nextEnd = runProgram(again);
    EXPECT_EQ(nextEnd.exitStatus, 0) << nextEnd.errorLine;
    EXPECT_EQ(nextEnd.notices, std::vector<std::string>{});
    EXPECT_EQ(readFile("news.txt"), kNewAscii);
    EXPECT_EQ(readFile("news.ans"), kNewAnsi);
    EXPECT_EQ(folderContents(), (std::set<std::string>{"data1.dat", "data2.dat", "dezidu.cfg", "news.txt", "news.ans"}));
}

TEST_F(FailedPublicationTest, ABodyWhoseRecordLiesOnlyBesideTheNewsFilesIsPublishedNotKept) {
    // The news files in a folder of their own: the record lies there and, unsynced, in the
    // working folder, where a power cut may take it away.
    fs::create_directory("news");
    fs::rename("news.txt", "news/news.txt");
    fs::rename("news.ans", "news/news.ans");
    writeFile("dezidu.cfg", settingsBytes("news/NEWS.TXT", "news/NEWS.ANS"));
    files.failFor(Operation::rename, "news.txt", EIO, 0, 1);
    auto end = publish();
    ASSERT_EQ(end.exitStatus, 1);
    EXPECT_TRUE(end.errorLine.ends_with("; the bulletin is published: the next start finishes putting the news files in place"))
        << end.errorLine;
    ASSERT_TRUE(fs::exists("news/.dezidu-publication"));
    ASSERT_TRUE(fs::exists(".dezidu-publication"));
    fs::remove(".dezidu-publication");

    HeadlessFrontEnd next;
    next.type("x<Esc>");
    Platform again(next);
    auto nextEnd = runProgram(again);
    EXPECT_EQ(nextEnd.exitStatus, 0) << nextEnd.errorLine;
    EXPECT_EQ(nextEnd.notices, std::vector<std::string>{}) << "the published bulletin is kept as though it were not";
    EXPECT_EQ(readFile("news/news.txt"), kNewAscii);
    EXPECT_EQ(readFile("news/news.ans"), kNewAnsi);
    EXPECT_EQ(folderContents(), (std::set<std::string>{"data1.dat", "data2.dat", "dezidu.cfg", "news"}));
}

TEST_F(FailedPublicationTest, AReadOnlyNewsFileIsNotReplaced) {
    fs::permissions("news.ans", fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
    auto check = [this] {
        // Refused before anything is typed, in a message box over the menu.
        auto shown = testing::refusalOnCompose();
        EXPECT_NE(shown.box.find("ERROR 75: "), std::string::npos) << shown.box;
        EXPECT_EQ(shown.reason.rfind("the news file NEWS.ANS ", 0), 0u) << shown.reason;
        EXPECT_EQ(readFile("news.ans"), kOldAnsi);
        EXPECT_FALSE(fs::exists("dezidu.ans"));
    };
    if (geteuid() != 0) {
        check();
        return;
    }
    // Permissions do not bind root: the publication runs in a child as an ordinary user who
    // owns the folder and its files, so that only the read-only mode stands in the way.
    constexpr uid_t kNobody = 65534;
    ASSERT_EQ(chown(".", kNobody, kNobody), 0);
    for (const auto& entry : fs::directory_iterator(".")) ASSERT_EQ(chown(entry.path().c_str(), kNobody, kNobody), 0);
    pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        if (setgid(kNobody) != 0 || setuid(kNobody) != 0) _exit(2);
        check();
        _exit(::testing::Test::HasFailure() ? 1 : 0);
    }
    int status = 0;
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << "the publication as an ordinary user went otherwise (see above)";
}

// What reaches the disk in what order, which no kill can show (a killed process leaves what it
// wrote to the system): a power cut at any moment must find each step's files on disk before the
// step that relies on them. The news, the page and the feed lie in a folder of their own, the
// working files and the body in the current one.
TEST(UpdateOnDiskTest, EachStepIsOnDiskBeforeTheStepThatReliesOnIt) {
    TemporaryFolder folder;
    fs::create_directory("news");
    writeFile("news/news.txt", kOldAscii);
    writeFile("news/news.ans", kOldAnsi);
    writeFile("dezidu.tmp", "Body\r\n");
    HeadlessFrontEnd terminal;
    FaultyFileSystem disk;
    Platform machine{terminal, disk};
    Settings settings{"=", "-", "12", "14", "11", "news/news.txt", "news/news.ans"};
    settings.htmlPath = "news/news.htm";
    settings.feedPath = "news/news.xml";
    settings.boardName = "The Pit";
    disk.resetCounts();
    publishBulletin(machine.files, settings, {"Meeting", {1994, 3, 7}});
    ASSERT_EQ(readFile("news/news.ans").rfind(kColouredEqualsDashes, 0), 0u);
    ASSERT_FALSE(fs::exists("dezidu.tmp"));

    const auto& log = disk.log();
    auto first = [&](const std::function<bool(const std::string&)>& which, std::size_t from = 0) {
        for (std::size_t i = from; i < log.size(); ++i)
            if (which(log[i])) return static_cast<std::ptrdiff_t>(i);
        return static_cast<std::ptrdiff_t>(-1);
    };
    auto last = [&](const std::function<bool(const std::string&)>& which) {
        std::ptrdiff_t found = -1;
        for (std::size_t i = 0; i < log.size(); ++i)
            if (which(log[i])) found = static_cast<std::ptrdiff_t>(i);
        return found;
    };
    auto starts = [](const std::string& entry, const std::string& start) { return entry.rfind(start, 0) == 0; };
    auto has = [](const std::string& entry, const std::string& part) { return entry.find(part) != std::string::npos; };
    auto descriptorOf = [](const std::string& openEntry) { return openEntry.substr(openEntry.rfind(' ') + 1); };
    auto newsFolder = fs::absolute("news").string();
    auto newsFolderSynced = [&](const std::string& e) { return e == "syncdir " + newsFolder; };

    // The record beside the news files, and the copy in the working folder.
    auto record = first([&](const std::string& e) { return starts(e, "open " + newsFolder + "/.dezidu-publication newExclusive"); });
    auto workingCopy = first([&](const std::string& e) {
        return starts(e, "open " + fs::current_path().string() + "/.dezidu-publication newExclusive");
    });
    ASSERT_GE(record, 0);
    ASSERT_GE(workingCopy, 0);
    // Each of the four new files, once beside its news file, is synced before the record is made,
    // and so are their names in the folder.
    int newFiles = 0;
    for (std::size_t i = 0; i < log.size(); ++i) {
        if (!starts(log[i], "open " + newsFolder + "/.dezidu-") || !has(log[i], ".new reading -> ")) continue;
        ++newFiles;
        auto synced = first([&](const std::string& e) { return e == "sync " + descriptorOf(log[i]); }, i);
        EXPECT_GE(synced, 0) << log[i];
        EXPECT_LT(synced, record) << log[i] << " is synced only after the record is made";
    }
    EXPECT_EQ(newFiles, 4);
    auto lastPlaced = last([&](const std::string& e) { return starts(e, "rename ") && has(e, ".new") && !has(e, ".new " + newsFolder + "/news."); });
    auto namesSynced = first(newsFolderSynced, static_cast<std::size_t>(lastPlaced));
    EXPECT_GT(namesSynced, lastPlaced);
    EXPECT_LT(namesSynced, record) << "the new files' names reach the disk only after the record";
    // The record and its name are on disk before the first news file is replaced; the working
    // folder's copy is written only after them.
    auto firstReplaced = first([&](const std::string& e) { return starts(e, "rename ") && has(e, ".new " + newsFolder + "/news."); });
    ASSERT_GT(firstReplaced, record);
    auto recordSynced = first([&](const std::string& e) { return e == "sync " + descriptorOf(log[record]); }, record);
    auto recordNameSynced = first(newsFolderSynced, record);
    EXPECT_LT(recordSynced, firstReplaced);
    EXPECT_LT(recordNameSynced, firstReplaced);
    EXPECT_GT(workingCopy, recordSynced);
    EXPECT_GT(workingCopy, recordNameSynced);
    // The four renames are on disk before the body and the record go.
    auto lastReplaced = last([&](const std::string& e) { return starts(e, "rename ") && has(e, ".new " + newsFolder + "/news."); });
    auto renamesSynced = first(newsFolderSynced, lastReplaced);
    auto bodyRemoved = first([&](const std::string& e) { return starts(e, "remove ") && has(testing::lowerCase(e), "dezidu.tmp"); }, lastReplaced);
    auto recordRemoved = first([&](const std::string& e) { return e == "remove " + newsFolder + "/.dezidu-publication"; });
    EXPECT_GT(renamesSynced, lastReplaced);
    EXPECT_GE(bodyRemoved, 0);
    EXPECT_LT(renamesSynced, bodyRemoved);
    EXPECT_LT(renamesSynced, recordRemoved);
}

// A child process publishes into a large pair of news files; the parent kills it at many
// different moments and looks at what the news files hold afterwards.
// Writes a byte to `ready` when both new contents are built and the news files are put in place.
class SignalWhenPuttingInPlace : public PublicationProgress {
public:
    SignalWhenPuttingInPlace(int ready, int& status) : ready_(ready), status_(status) {}
    void stepBegins(PublicationStep step) override {
        if (!step.building && ::write(ready_, "r", 1) != 1) status_ = 4;
    }

private:
    int ready_;
    int& status_;
};

class KilledPublicationTest : public ::testing::Test {
protected:
    TemporaryFolder folder;
    std::string oldAscii, oldAnsi, newAscii, newAnsi;

    static constexpr std::size_t kNewsSize = 2u << 20;

    void SetUp() override {
        for (int line = 0; oldAscii.size() < kNewsSize; ++line) {
            auto number = std::to_string(1000000 + line).substr(1);
            oldAscii += "Line " + number + " of the earlier bulletins, as the callers have read them.\r\n";
            oldAnsi += "\x1b[0;37mLine " + number + " of the earlier bulletins, in colour for the callers.\r\n";
        }
        newAscii = kEqualsDashes +
                   "\r\n\r\nSubject : Killed\r\nDate    : 03-07-1994\r\n\r\nBody\r\n\r\nPosted with Dezidu\r\n" + oldAscii;
        newAnsi = kColouredEqualsDashes +
                  "\r\n\r\n\x1b[1;37mSubject : \x1b[1;32mKilled\r\n\x1b[1;37mDate    : \x1b[1;32m03-07-1994\r\n"
                  "\r\n\x1b[1;36mBody\r\n\r\n\x1b[1;33mPosted with Dezidu\r\n" + oldAnsi;
    }

    void resetFiles() {
        writeFile("news.txt", oldAscii);
        writeFile("news.ans", oldAnsi);
        writeFile("dezidu.tmp", "Body\r\n");
    }

    // Starts a publication in a child process, which writes a byte to `ready` when both new
    // contents are built and it begins to replace the news files; it ends with 0 when it is done.
    static pid_t startPublication(int ready) {
        pid_t pid = fork();
        if (pid != 0) return pid;
        int status = 0;
        try {
            HeadlessFrontEnd terminal;
            terminal.setToday({1994, 3, 7});
            Platform machine(terminal);
            Settings settings{"=", "-", "12", "14", "11", "NEWS.TXT", "NEWS.ANS"};
            SignalWhenPuttingInPlace signal(ready, status);
            publishBulletin(machine.files, settings, {"Killed", machine.today()}, &signal);
        } catch (...) {
            status = 3;
        }
        _exit(status);
    }

    static void awaitReplacing(int ready) {
        char byte;
        while (::read(ready, &byte, 1) < 0 && errno == EINTR) {
        }
    }

    static int waitFor(pid_t pid) {
        int status = 0;
        while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
        }
        return status;
    }
};

TEST_F(KilledPublicationTest, EachNewsFileIsWholeOldOrWholeNewWheneverTheProgramDies) {
    using Clock = std::chrono::steady_clock;
    int pipeEnds[2];
    ASSERT_EQ(pipe(pipeEnds), 0);
    const int ready = pipeEnds[0], readyForChild = pipeEnds[1];

    // An undisturbed run first, to learn how long the replacement takes.
    resetFiles();
    pid_t pid = startPublication(readyForChild);
    awaitReplacing(ready);
    auto replacingFrom = Clock::now();
    int status = waitFor(pid);
    auto replacing = Clock::now() - replacingFrom;
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    ASSERT_EQ(readFile("news.txt"), newAscii);
    ASSERT_EQ(readFile("news.ans"), newAnsi);

    constexpr int kKills = 36;
    int killedEarly = 0, mixed = 0, killedLate = 0;
    for (int i = 0; i < kKills; ++i) {
        SCOPED_TRACE("kill " + std::to_string(i));
        resetFiles();
        pid = startPublication(readyForChild);
        awaitReplacing(ready);
        // Spread over three times the undisturbed replacement, so that, however the disk's speed
        // varies, some kills come early, some in the middle and some after the end.
        std::this_thread::sleep_for(replacing * 3 * i / kKills);
        kill(pid, SIGKILL);
        waitFor(pid);

        auto ascii = readFile("news.txt");
        auto ansi = readFile("news.ans");
        bool asciiOld = ascii == oldAscii, asciiNew = ascii == newAscii;
        bool ansiOld = ansi == oldAnsi, ansiNew = ansi == newAnsi;
        EXPECT_TRUE(asciiOld || asciiNew) << "the ASCII news file is neither (" << ascii.size() << " bytes)";
        EXPECT_TRUE(ansiOld || ansiNew) << "the ANSI news file is neither (" << ansi.size() << " bytes)";
        killedEarly += asciiOld && ansiOld;
        mixed += asciiNew != ansiNew;
        killedLate += asciiNew && ansiNew;

        // The next start in the folder goes on from where the killed run was.
        Files files(systemFileSystem());
        finishInterruptedUpdateIn(files, newsFormats(), Settings{"=", "-", "12", "14", "11", "NEWS.TXT", "NEWS.ANS"}, "");
        bool published = readFile("news.txt") == newAscii;
        EXPECT_EQ(readFile("news.txt"), published ? newAscii : oldAscii);
        EXPECT_EQ(readFile("news.ans"), published ? newAnsi : oldAnsi) << "the pair disagrees after the next start";
        // The body goes with the publication, and stays when there was none.
        EXPECT_EQ(fs::exists("dezidu.tmp"), !published);
        if (!asciiOld || !ansiOld) {
            EXPECT_TRUE(published) << "a news file was new, and the next start took it back";
        }
    }
    close(ready);
    close(readyForChild);
    // Where the kills fell depends on the disk's speed, so it is shown, not checked; the
    // crash tests of the file seam stop the program at every single step.
    std::cout << "[          ] kills: " << killedEarly << " before, " << mixed << " between and " << killedLate
              << " after the renames\n";

    // What a killed run leaves behind does not stand in the way of the next one.
    resetFiles();
    HeadlessFrontEnd terminal;
    terminal.setToday({1994, 3, 7});
    Platform machine(terminal);
    Settings settings{"=", "-", "12", "14", "11", "NEWS.TXT", "NEWS.ANS"};
    publishBulletin(machine.files, settings, {"Killed", machine.today()});
    EXPECT_EQ(readFile("news.txt"), newAscii);
    EXPECT_EQ(readFile("news.ans"), newAnsi);
    for (const char* workFile : {"dezidu.tmp", "dezidu.asc", "dezidu.ans"}) EXPECT_FALSE(fs::exists(workFile)) << workFile;
}

}  // namespace
}  // namespace dezidu
