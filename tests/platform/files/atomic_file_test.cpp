// Replacing a file in one step, on the real file system and with failures injected at each call.
#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "platform/files/atomic_file.hpp"
#include "platform/files/file_system.hpp"
#include "platform/base/platform_error.hpp"
#include "support/faulty_file_system.hpp"
#include "support/test_machine.hpp"

namespace dezidu::testing {
namespace {

namespace fs = std::filesystem;

// stat follows symbolic links, so a link gives the bits of the file it leads to. The mask 07777
// drops the file-type bits and keeps the permissions with setuid, setgid and sticky. If stat
// fails, the expectation is recorded and the zeroed structure makes the result 0.
unsigned permissionsOf(const fs::path& path) {
    struct stat st {};
    EXPECT_EQ(::stat(path.c_str(), &st), 0);
    return st.st_mode & 07777;
}

// Sets the umask for one test and puts the old one back.
class Umask {
public:
    // umask sets the new mask and returns the previous one, so a single call both applies and
    // saves. The mask belongs to the whole process, and without the destructor it would leak into
    // later tests.
    explicit Umask(mode_t mask) : old_(::umask(mask)) {}
    ~Umask() { ::umask(old_); }

private:
    mode_t old_;
};

using ReplacementTest = MachineTest;

// The file is written as news.txt and opened as NEWS.TXT, so the replacement must find the
// existing name whatever its case and keep that spelling. Otherwise the last check would see two
// files.
TEST_F(ReplacementTest, TheOldContentStaysUntilCloseAndTheNewIsThereAfter) {
    writeFile("news.txt", "old\r\n");
    int number = machine.files.open("NEWS.TXT", FileMode::replace);
    machine.files.writeLine(number, "new");
    EXPECT_EQ(readFile("news.txt"), "old\r\n");
    // The temporary lies beside the target.
    EXPECT_EQ(folderContents().size(), 2u);
    machine.files.close(number);
    EXPECT_EQ(readFile("news.txt"), "new\r\n");
    EXPECT_EQ(folderContents(), (std::set<std::string>{"news.txt"}));
}

TEST_F(ReplacementTest, AMissingFileIsCreatedWithTheDefaultPermissions) {
    // With this mask the default mode 0666 becomes 0666 & ~027 = 0640, the value checked at the
    // end. Without a fixed mask the result would depend on the environment of the test run.
    Umask mask(027);
    fs::create_directory("board");
    // The backslash is taken as a folder separator and BOARD finds the folder board, while the new
    // file gets its name exactly as spelled here.
    int number = machine.files.open("BOARD\\News.Asc", FileMode::replace);
    EXPECT_EQ(folderContents().size(), 1u);  // the temporary is in the target's folder
    EXPECT_EQ(folderContents("board").size(), 1u);
    machine.files.write(number, "first");
    machine.files.close(number);
    EXPECT_EQ(folderContents("board"), (std::set<std::string>{"News.Asc"}));
    EXPECT_EQ(readFile("board/News.Asc"), "first");
    EXPECT_EQ(permissionsOf("board/News.Asc"), 0640u);
}

TEST_F(ReplacementTest, TheNewFileKeepsTheOldPermissionBits) {
    // 0664 and 0755 hold bits that a plain creation under a common umask would not give, so they
    // show that the mode is copied from the old file. The trace prints the bits in decimal: 0644
    // appears as 420.
    for (unsigned bits : {0644u, 0600u, 0664u, 0640u, 0755u}) {
        SCOPED_TRACE(bits);
        writeFile("news.txt", "old");
        // Sets the mode outright in each round, because rewriting an existing file keeps the bits
        // of the round before.
        ASSERT_EQ(::chmod("news.txt", bits), 0);
        int number = machine.files.open("news.txt", FileMode::replace);
        machine.files.write(number, "new");
        machine.files.close(number);
        EXPECT_EQ(readFile("news.txt"), "new");
        EXPECT_EQ(permissionsOf("news.txt"), bits);
    }
}

// The name leads through two links, chain.txt to link.txt to real/news.txt. A rename onto either
// link would turn it into a regular file and leave the real one old, so the chain has to be
// followed to its end before the new file is put in place.
TEST_F(ReplacementTest, ALinkedTargetIsReplacedAndTheLinkStays) {
    fs::create_directory("real");
    writeFile("real/news.txt", "old");
    ASSERT_EQ(::chmod("real/news.txt", 0604), 0);
    fs::create_symlink("real/news.txt", "link.txt");
    fs::create_symlink("link.txt", "chain.txt");

    int number = machine.files.open("CHAIN.TXT", FileMode::replace);
    machine.files.write(number, "new");
    machine.files.close(number);

    EXPECT_TRUE(fs::is_symlink("chain.txt"));
    EXPECT_TRUE(fs::is_symlink("link.txt"));
    EXPECT_EQ(fs::read_symlink("link.txt"), "real/news.txt");
    EXPECT_EQ(readFile("real/news.txt"), "new");
    EXPECT_EQ(permissionsOf("real/news.txt"), 0604u);
    EXPECT_EQ(folderContents("real"), (std::set<std::string>{"news.txt"}));
    EXPECT_EQ(folderContents(), (std::set<std::string>{"real", "link.txt", "chain.txt"}));
}

// The link dangles at first, so resolving it can't rely on the target being there. The file must
// appear inside real, with the link itself untouched.
TEST_F(ReplacementTest, ALinkToAMissingFileCreatesTheFileItNames) {
    fs::create_directory("real");
    fs::create_symlink("real/new.txt", "link.txt");
    int number = machine.files.open("link.txt", FileMode::replace);
    machine.files.write(number, "made");
    machine.files.close(number);
    EXPECT_TRUE(fs::is_symlink("link.txt"));
    EXPECT_EQ(readFile("real/new.txt"), "made");
}

TEST_F(ReplacementTest, AnAbandonedReplacementLeavesTheOldFileAndNoTemporary) {
    writeFile("news.txt", "old");
    {
        // Never closed: the files go away with their owner.
        Files own(systemFileSystem());
        int number = own.open("news.txt", FileMode::replace);
        own.write(number, "new, never finished");
    }
    EXPECT_EQ(readFile("news.txt"), "old");
    EXPECT_EQ(folderContents(), (std::set<std::string>{"news.txt"}));

    int number = machine.files.open("news.txt", FileMode::replace);
    machine.files.write(number, std::string(200'000, 'n'));
    // The same outcome as destruction, but the Files object lives on. The check on freeFile shows
    // that the number was given back as well, so the next open can use 1 again.
    machine.files.abandonAll();
    EXPECT_EQ(readFile("news.txt"), "old");
    EXPECT_EQ(folderContents(), (std::set<std::string>{"news.txt"}));
    EXPECT_EQ(machine.files.freeFile(), 1);

    {
        // A replacement of a file that did not exist leaves nothing at all.
        Files own(systemFileSystem());
        own.open("fresh.txt", FileMode::replace);
    }
    EXPECT_EQ(folderContents(), (std::set<std::string>{"news.txt"}));
}

// Both replacements are open together, so their temporaries need different names or one would
// overwrite the other. The target follows the order of the closes: it reads "first" after the
// first close and "second" after the other.
TEST_F(ReplacementTest, TwoReplacementsOfOneFileAtOnce) {
    writeFile("news.txt", "old");
    int first = machine.files.open("news.txt", FileMode::replace);
    int second = machine.files.open("news.txt", FileMode::replace);
    machine.files.write(first, "first");
    machine.files.write(second, "second");
    machine.files.close(first);
    EXPECT_EQ(readFile("news.txt"), "first");
    machine.files.close(second);
    EXPECT_EQ(readFile("news.txt"), "second");
    EXPECT_EQ(folderContents(), (std::set<std::string>{"news.txt"}));
}

// Failures of the system calls, through the fault-injecting file system.

class FaultTest : public MachineTest {
protected:
    // The test framework builds a new fixture for each test, so counts, log and planned faults
    // start afresh every time.
    FaultyFileSystem faulty;
};

TEST_F(FaultTest, SystemFailuresAreReportedUnderTheProgramsNumbers) {
    const struct {
        const char* name;
        Operation op;
        int errnoValue;
        FileMode mode;
        int number;
    } cases[] = {
        {"open: no such file", Operation::open, ENOENT, FileMode::input, 53},
        {"open: access denied", Operation::open, EACCES, FileMode::output, 75},
        {"open: not permitted", Operation::open, EPERM, FileMode::append, 75},
        {"open: read-only disk", Operation::open, EROFS, FileMode::output, 70},
        {"open: too many files", Operation::open, EMFILE, FileMode::binary, 67},
        {"open of a replacement: access denied", Operation::open, EACCES, FileMode::replace, 75},
        {"read: device failure", Operation::read, EIO, FileMode::input, 57},
        {"write: disk full", Operation::write, ENOSPC, FileMode::output, 61},
        {"write: quota", Operation::write, EDQUOT, FileMode::append, 61},
        {"write: device failure", Operation::write, EIO, FileMode::binary, 57},
        {"write of a replacement: disk full", Operation::write, ENOSPC, FileMode::replace, 61},
        {"close: device failure", Operation::close, EIO, FileMode::output, 57},
        {"close: disk full", Operation::close, ENOSPC, FileMode::append, 61},
        {"sync of a replacement: disk full", Operation::sync, ENOSPC, FileMode::replace, 61},
        {"sync of a replacement: device failure", Operation::sync, EIO, FileMode::replace, 57},
        {"rename of a replacement: access denied", Operation::rename, EACCES, FileMode::replace, 75},
        {"rename of a replacement: read-only disk", Operation::rename, EROFS, FileMode::replace, 70},
        {"rename of a replacement: no such file", Operation::rename, ENOENT, FileMode::replace, 53},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        writeFile("data.txt", "old\r\n");
        FaultyFileSystem fs;
        // The last argument makes the fault last from the first call on, so a second attempt at
        // the same call would fail too.
        fs.failAt(c.op, 1, c.errnoValue, true);
        Files files(fs);
        // The open, the write and the close share one trap because a failure may surface later
        // than the call that caused it. A short write can sit in a buffer until close, so the
        // disk-full rows don't say which step reports the error.
        int number = errorNumberOf([&] {
            int n = files.open("data.txt", c.mode);
            if (c.mode == FileMode::input) {
                files.readLine(n);
            } else {
                files.write(n, "new");
                files.close(n);
            }
        });
        EXPECT_EQ(number, c.number);
        // Guards against a row that passes without its fault being met. More than one may fire,
        // since the fault persists.
        EXPECT_GE(fs.faultsFired(), 1);
    }
}

// Replaces news.txt with `content` through `fs`; the error number, or 0 when it worked.
int replaceNews(FileSystem& fs, const std::string& content) {
    // The Files object is local, so whatever the failed steps left open is dropped before the
    // caller looks at the folder.
    Files files(fs);
    return errorNumberOf([&] {
        int number = files.open("news.txt", FileMode::replace);
        // In pieces, so that a failed write meets later writes and the close.
        for (std::size_t at = 0; at < content.size(); at += 50'000) {
            // Write errors are swallowed here, so after a failed write it is the close that must
            // report the failure. If close returned normally, the function would give 0 although
            // content was lost.
            try {
                files.write(number, content.substr(at, 50'000));
            } catch (const PlatformError&) {
                // Go on with the next step, as the editor's error trap does.
            }
        }
        files.close(number);
    });
}

TEST_F(FaultTest, AReplacementFailingAtAnyStepLeavesTheOldFileAndNoTemporary) {
    const std::string oldContent = "old news\r\n";
    std::string newContent;
    // Gives a little over 180,000 bytes, which replaceNews writes in four pieces starting at 0,
    // 50,000, 100,000 and 150,000. Numbered lines make a lost or repeated piece show up in the
    // comparison.
    for (int i = 0; newContent.size() < 180'000; ++i) newContent += "bulletin line " + std::to_string(i) + "\r\n";

    for (Operation op : {Operation::open, Operation::write, Operation::setPermissions, Operation::sync,
                         Operation::close, Operation::rename, Operation::status, Operation::linkStatus}) {
        for (bool fromThenOn : {false, true}) {
            // Moves the fault one call further each round: the first call of this kind, then the
            // second, and so on. The loop has no end condition of its own. It stops when nth lies
            // beyond the last call made, so the test needn't know how many calls a replacement
            // takes.
            for (int nth = 1;; ++nth) {
                SCOPED_TRACE(std::string(operationName(op)) + " #" + std::to_string(nth) +
                             (fromThenOn ? " and after" : " once"));
                writeFile("news.txt", oldContent);
                FaultyFileSystem fs;
                fs.failAt(op, nth, EIO, fromThenOn);
                int number = replaceNews(fs, newContent);
                auto bytes = readFile("news.txt");
                // Checked before the outcome is looked at, because a leftover temporary is wrong
                // after success and failure alike.
                EXPECT_EQ(folderContents(), (std::set<std::string>{"news.txt"}));
                if (fs.faultsFired() == 0) {
                    // Past the last call of this kind: the replacement went through.
                    EXPECT_EQ(number, 0);
                    EXPECT_EQ(bytes, newContent);
                    break;
                }
                if (number == 0) {
                    // A fault the replacement could do without (a search, a status) changes nothing.
                    EXPECT_EQ(bytes, newContent);
                } else {
                    // Every injected fault is EIO, which the program reports as 57. Any other
                    // number would mean that a follow-up error had hidden the first one.
                    EXPECT_EQ(number, 57);
                    EXPECT_EQ(bytes, oldContent);
                }
                // Stops the sweep if faults keep firing, which would otherwise make the loop
                // endless.
                ASSERT_LT(nth, 50);
            }
        }
    }
}

TEST_F(FaultTest, EachSyncComesBeforeItsRename) {
    writeFile("news.txt", "old");
    ASSERT_EQ(replaceNews(faulty, std::string(150'000, 'x')), 0);
    const auto& log = faulty.log();
    int renames = 0;
    for (std::size_t i = 0; i < log.size(); ++i) {
        if (log[i].rfind("rename ", 0) != 0) continue;
        ++renames;
        // "rename " is 7 characters long, so the source name runs from index 7 to the next space.
        // For "rename a b" that space is at 8, and 8 - 7 = 1 character gives "a".
        auto from = log[i].substr(7, log[i].find(' ', 7) - 7);
        EXPECT_EQ(log[i], "rename " + from + " news.txt");
        // The temporary's descriptor: its last write, then its sync, then its close, then the rename.
        std::string fd;
        // An open is logged as "open <path> <mode> -> <fd>", so the text after the last space is
        // the descriptor. If the path was opened more than once, the latest entry in the log
        // counts.
        for (const auto& entry : log)
            if (entry.rfind("open " + from + " ", 0) == 0) fd = entry.substr(entry.rfind(' ') + 1);
        ASSERT_FALSE(fd.empty());
        // -1 stands for "not seen". Every real index is larger, so the comparisons below also fail
        // when the sync or the close is missing altogether.
        std::ptrdiff_t lastWrite = -1, sync = -1, close = -1;
        for (std::size_t k = 0; k < i; ++k) {
            // The space after the descriptor keeps 5 from matching 51. Later matches overwrite
            // earlier ones, which leaves the index of the last write before the rename.
            if (log[k].rfind("write " + fd + " ", 0) == 0) lastWrite = static_cast<std::ptrdiff_t>(k);
            if (log[k] == "sync " + fd) sync = static_cast<std::ptrdiff_t>(k);
            if (log[k] == "close " + fd) close = static_cast<std::ptrdiff_t>(k);
        }
        EXPECT_GE(lastWrite, 0);
        // If the rename could reach the disk before the data, a power loss might leave the new
        // name on an incomplete file. The sync has to cover the last write, so an earlier one is
        // not enough.
        EXPECT_GT(sync, lastWrite);
        EXPECT_GT(close, sync);
        // And the folder is synced once the new name is in place.
        bool folderSynced = false;
        for (std::size_t k = i + 1; k < log.size(); ++k) folderSynced |= log[k].rfind("syncdir", 0) == 0;
        EXPECT_TRUE(folderSynced);
    }
    // Without this count the test would pass on a log with no rename in it, as the checks above
    // run once per rename found.
    EXPECT_EQ(renames, 1);
    EXPECT_EQ(readFile("news.txt"), std::string(150'000, 'x'));
}

TEST_F(FaultTest, AWriteThatFailedKeepsTheReplacementFromTakingPlace) {
    writeFile("news.txt", "old");
    // Without the fourth argument the fault strikes once, so the later write and the close meet a
    // working disk. The refusal at close must therefore come from a remembered failure.
    faulty.failAt(Operation::write, 1, ENOSPC);
    Files files(faulty);
    int number = files.open("news.txt", FileMode::replace);
    // 70,000 bytes are enough to reach the system within this call, so the error shows here and
    // not first at close.
    EXPECT_EQ(errorNumberOf([&] { files.write(number, std::string(70'000, 'a')); }), 61);
    // The disk has room again, but part of the content is lost: closing must not put it in place.
    files.write(number, "tail");
    EXPECT_EQ(errorNumberOf([&] { files.close(number); }), 61);
    EXPECT_EQ(readFile("news.txt"), "old");
    EXPECT_EQ(folderContents(), (std::set<std::string>{"news.txt"}));
    // The failed close still ends the use of the number. Otherwise each failed save would use one
    // up.
    EXPECT_EQ(files.freeFile(), 1);
}

TEST_F(FaultTest, AFailedWriteWhileCopyingLinesInBulkKeepsTheReplacementFromTakingPlace) {
    // Lines of some MiB go from the read buffer to the system in whole runs, a buffer at a time.
    std::string lines;
    while (lines.size() < 3'000'000) lines += "A line of the old news, as it was.\r\n";
    writeFile("old.txt", lines);
    writeFile("news.txt", "old");
    // The second write fails, so part of the lines has already gone to the temporary. This is the
    // case where a half-copied file could take the old one's place.
    faulty.failAt(Operation::write, 2, ENOSPC);
    Files files(faulty);
    int from = files.open("old.txt", FileMode::input);
    int to = files.open("news.txt", FileMode::replace);
    EXPECT_EQ(errorNumberOf([&] { files.copyLines(from, to); }), 61);
    // The error is reported again at close although copyLines has already raised it. The close of
    // the source follows separately, since a failure on one file leaves the other open.
    EXPECT_EQ(errorNumberOf([&] { files.close(to); }), 61);
    files.close(from);
    EXPECT_EQ(readFile("news.txt"), "old");
    EXPECT_EQ(folderContents(), (std::set<std::string>{"news.txt", "old.txt"}));
}

// The ranges a log's write-backs asked for, in order.
std::vector<std::pair<long long, long long>> writeBacksIn(const std::vector<std::string>& log) {
    std::vector<std::pair<long long, long long>> ranges;
    for (const auto& entry : log) {
        long long offset = 0, length = 0;
        int fd = 0;
        // sscanf returns the number of fields it converted, so entries of other calls don't reach
        // 3 and are skipped. The descriptor is read but not kept, so the ranges of two files
        // written back at once would run together.
        if (std::sscanf(entry.c_str(), "writeback %d %lld %lld", &fd, &offset, &length) == 3) ranges.push_back({offset, length});
    }
    return ranges;
}

TEST_F(FaultTest, AFileWrittenBackAsItIsWrittenIsSentOnEveryFewMiBAndTheRestAtClose) {
    // 20 MiB and a bit, in pieces that do not fall on the steps.
    const std::string piece(777'777, 'n');
    // 28 pieces of 777,777 bytes make 21,777,756 bytes, just above the 20,971,520 of 20 MiB.
    const int pieces = 28;
    Files files(faulty);
    int number = files.open("work.asc", FileMode::newFile);
    files.writeBackAsWritten(number);
    for (int i = 0; i < pieces; ++i) files.write(number, piece);
    // Taken before the close, so that the ranges sent during the writes can be told from the one
    // that close adds.
    auto whileWriting = writeBacksIn(faulty.log());
    files.close(number);
    auto ranges = writeBacksIn(faulty.log());

    // Sent on while it was written, not all at the end; nothing sent twice, nothing left out.
    EXPECT_GE(whileWriting.size(), 2u);
    ASSERT_EQ(ranges.size(), whileWriting.size() + 1) << "the rest goes when the file is closed";
    long long next = 0;
    for (const auto& [offset, length] : ranges) {
        // Each range must start where the one before ended. A gap gives a larger offset and an
        // overlap a smaller one, so this single comparison finds both, and the sum after the loop
        // finds a missing end.
        EXPECT_EQ(offset, next);
        EXPECT_GT(length, 0);
        EXPECT_LE(length, 9 * 1024 * 1024) << "a step holds back no more than some MiB";
        next = offset + length;
    }
    EXPECT_EQ(next, static_cast<long long>(piece.size()) * pieces);
    EXPECT_EQ(readFile("work.asc"), [&] {
        std::string all;
        for (int i = 0; i < pieces; ++i) all += piece;
        return all;
    }());

    // A file not asked to be written back is not.
    faulty.resetCounts();
    // Uses the same Files object and the same amount of data, so the lack of write-backs comes
    // from not asking for them and not from a short file. It also shows that the request doesn't
    // carry over to the next file.
    number = files.open("plain.txt", FileMode::output);
    for (int i = 0; i < pieces; ++i) files.write(number, piece);
    files.close(number);
    EXPECT_EQ(faulty.calls(Operation::startWriteBack), 0);
}

TEST_F(FaultTest, AWriteBackThatFailsIsAFailedWrite) {
    const std::string piece(1 << 20, 'n');
    for (bool atClose : {false, true}) {
        SCOPED_TRACE(atClose ? "the rest, at close" : "while writing");
        FaultyFileSystem disk;
        disk.failAt(Operation::startWriteBack, 1, ENOSPC);
        Files files(disk);
        // Clears what the first round left behind, so that both rounds create the file anew.
        // Removing a file that isn't there is no error.
        fs::remove("work.asc");
        int number = files.open("work.asc", FileMode::newFile);
        files.writeBackAsWritten(number);
        // A few bytes don't fill a step, so the first write-back happens at close and fails there.
        // In the other branch 12 pieces of 1 MiB exceed the 9 MiB that the test before allows a
        // step, so one must start during the writes.
        if (atClose) {
            files.write(number, "a short file");
            EXPECT_EQ(errorNumberOf([&] { files.close(number); }), 61);
        } else {
            EXPECT_EQ(errorNumberOf([&] {
                          for (int i = 0; i < 12; ++i) files.write(number, piece);
                      }),
                      61);
            // Reported once, as any failed write to an ordinary file.
            EXPECT_EQ(errorNumberOf([&] { files.close(number); }), 0);
        }
        EXPECT_EQ(files.freeFile(), 1);
        // Exactly one close: none would leak the descriptor, and a second could hit a file that
        // has since been given the same number.
        EXPECT_EQ(disk.calls(Operation::close), 1) << "the descriptor was given back all the same";
    }
}

TEST_F(FaultTest, AFailedWriteToAnOrdinaryFileIsReportedOnce) {
    faulty.failAt(Operation::write, 1, EIO);
    Files files(faulty);
    int number = files.open("out.txt", FileMode::output);
    // Four bytes stay in the buffer, so this call succeeds and the error first appears at close.
    // Compare the 70,000 bytes above, which fail in the write itself.
    files.write(number, "lost");
    EXPECT_EQ(errorNumberOf([&] { files.close(number); }), 57);
    EXPECT_EQ(files.freeFile(), 1);
    EXPECT_EQ(faulty.calls(Operation::close), 1);  // the descriptor was given back all the same
}

TEST_F(FaultTest, TheWrapperCountsLogsAndFailsAsAsked) {
    FaultyFileSystem fs;
    fs.failAt(Operation::status, 2, EACCES);
    FileStatus st;
    writeFile("a", "x");
    EXPECT_EQ(fs.status("a", st), 0);
    // Cleared first, so that the EACCES found afterwards must have been set by the failing call.
    errno = 0;
    EXPECT_EQ(fs.status("a", st), -1);
    EXPECT_EQ(errno, EACCES);
    EXPECT_EQ(fs.status("a", st), 0);
    // The failed call counts like the others. That is why the fault planned for the second call
    // leaves the third alone.
    EXPECT_EQ(fs.calls(Operation::status), 3);
    EXPECT_EQ(fs.faultsFired(), 1);
    int fd = fs.open("a", OpenFor::reading);
    ASSERT_GE(fd, 0);
    EXPECT_EQ(fs.pathOf(fd), "a");
    fs.failAt(Operation::close, 1, EIO);
    EXPECT_EQ(fs.close(fd), -1);
    EXPECT_EQ(fs.rename("a", "b"), 0);
    // Failed calls are logged in their place with FAILED at the end, and pathOf leaves no entry.
    // The descriptor is put in from fd, as its value differs from run to run.
    EXPECT_EQ(fs.log(), (std::vector<std::string>{"status a", "status a FAILED", "status a",
                                                  "open a reading -> " + std::to_string(fd), "close " + std::to_string(fd) + " FAILED",
                                                  "rename a b"}));
    EXPECT_TRUE(fileExists("b"));
    fs.resetCounts();
    EXPECT_TRUE(fs.log().empty());
    EXPECT_EQ(fs.calls(Operation::status), 0);
}

TEST_F(FaultTest, APlatformOverTheWrapperUsesItForEveryFile) {
    Platform faultyMachine{terminal, faulty};
    faulty.failAt(Operation::open, 1, EROFS);
    // The fault reaches the program through a whole Platform, so its files must use the file
    // system handed to it. EROFS arrives as 70.
    EXPECT_EQ(errorNumberOf([&] { faultyMachine.files.open("x.txt", FileMode::output); }), 70);
    int number = faultyMachine.files.open("x.txt", FileMode::output);
    faultyMachine.files.close(number);
    // One failed open and one that worked. The exact count also shows that the failed open wasn't
    // tried again behind the caller's back.
    EXPECT_EQ(faulty.calls(Operation::open), 2);
}

}  // namespace
}  // namespace dezidu::testing
