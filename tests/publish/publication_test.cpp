// Publishing through the file layer alone: no screen, no keyboard, no front end.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "config/settings.hpp"
#include "platform/files/file_system.hpp"
#include "platform/files/files.hpp"
#include "platform/base/platform_error.hpp"
#include "publish/expected_news.hpp"
#include "publish/update/news_paths.hpp"
#include "publish/publication.hpp"
#include "support/faulty_file_system.hpp"
#include "support/test_machine.hpp"

namespace dezidu {
namespace {

using namespace testing;
namespace fs = std::filesystem;

const Settings kExample{"=", "-", "12", "14", "11", "NEWS.TXT", "NEWS.ANS"};

class StepsSeen : public PublicationProgress {
public:
    std::vector<PublicationStep> steps;
    void stepBegins(PublicationStep step) override { steps.push_back(step); }
};

TEST(Publication, PublishesTheSavedBodyWithNoFrontEnd) {
    TemporaryFolder folder;
    Files files(systemFileSystem());
    writeFile("news.txt", kOldAscii);
    writeFile("news.ans", kOldAnsi);
    writeFile(kBodyFileName, "Hello\r\nWorld \r\n");
    StepsSeen seen;
    publishBulletin(files, kExample, {"Meeting", {1994, 3, 7}}, &seen);

    EXPECT_EQ(readFile("news.txt"), kNewAscii);
    EXPECT_EQ(readFile("news.ans"), kNewAnsi);
    EXPECT_EQ(seen.steps, (std::vector<PublicationStep>{{NewsFormatId::plain}, {NewsFormatId::ansi}, {}}));
    EXPECT_EQ(folderContents(), (std::set<std::string>{"news.txt", "news.ans"}));
}

// The calls of a log made on the descriptors opened under names ending in `name`, in order.
std::vector<std::string> callsOnFile(const std::vector<std::string>& log, const std::string& name) {
    std::vector<std::string> calls;
    std::set<std::string> fds;
    for (const auto& entry : log) {
        auto arrow = entry.find(" -> ");
        if (entry.rfind("open ", 0) == 0 && arrow != std::string::npos) {
            auto path = entry.substr(5, entry.rfind(' ', arrow - 1) - 5);
            auto fd = entry.substr(arrow + 4);
            if (path.size() >= name.size() && path.compare(path.size() - name.size(), name.size(), name) == 0) {
                fds.insert(fd);
                calls.push_back("open");
            } else {
                fds.erase(fd);
            }
            continue;
        }
        auto first = entry.find(' ');
        auto second = entry.find(' ', first + 1);
        if (first == std::string::npos) continue;
        auto fd = entry.substr(first + 1, second == std::string::npos ? std::string::npos : second - first - 1);
        if (!fds.count(fd)) continue;
        auto op = entry.substr(0, first);
        if (op != "read" && op != "write") calls.push_back(op);
        if (op == "close") fds.erase(fd);
    }
    return calls;
}

// A folder on another file system than the temporary folder, when the system has one (memory).
std::optional<fs::path> folderOnAnotherDisk() {
    struct stat here {}, there {};
    if (::stat(".", &here) != 0 || ::stat("/dev/shm", &there) != 0 || here.st_dev == there.st_dev) return std::nullopt;
    std::string pattern = "/dev/shm/dezidu-other-XXXXXX";
    if (!::mkdtemp(pattern.data())) return std::nullopt;
    return fs::path(pattern);
}

TEST(Publication, AWorkingFileGoesOnToTheDiskWhileBuiltOnlyWhereItIsRenamedIntoPlace) {
    TemporaryFolder folder;
    writeFile(kBodyFileName, "Hello\r\nWorld \r\n");
    writeFile("news.txt", kOldAscii);
    writeFile("news.ans", kOldAnsi);
    {
        // Beside the news files: sent on while it is built (the last of it when it is closed),
        // and synced once it is beside its news file.
        FaultyFileSystem disk;
        Files files(disk);
        publishBulletin(files, kExample, {"Meeting", {1994, 3, 7}});
        EXPECT_EQ(readFile("news.txt"), kNewAscii);
        EXPECT_EQ(readFile("news.ans"), kNewAnsi);
        for (const char* work : {"dezidu.asc", "dezidu.ans"})
            EXPECT_EQ(callsOnFile(disk.log(), work), (std::vector<std::string>{"open", "writeback", "close"})) << work;
        for (const char* beside : {".dezidu-plain.new", ".dezidu-ansi.new"})
            EXPECT_EQ(callsOnFile(disk.log(), beside), (std::vector<std::string>{"open", "chown", "chmod", "sync", "close"}))
                << beside;
    }
    auto other = folderOnAnotherDisk();
    if (!other) GTEST_SKIP() << "no second file system to put the news files on";
    writeFile(*other / "news.txt", kOldAscii);
    writeFile(*other / "news.ans", kOldAnsi);
    writeFile(kBodyFileName, "Hello\r\nWorld \r\n");
    Settings elsewhere = kExample;
    elsewhere.asciiPath = (*other / "news.txt").string();
    elsewhere.ansiPath = (*other / "news.ans").string();
    FaultyFileSystem disk;
    Files files(disk);
    publishBulletin(files, elsewhere, {"Meeting", {1994, 3, 7}});
    EXPECT_EQ(readFile(*other / "news.txt"), kNewAscii);
    EXPECT_EQ(readFile(*other / "news.ans"), kNewAnsi);
    // Copied into place: the working file is never sent on, only the copy beside the news file
    // (whose sync, with a file this small, does all of it).
    for (const char* work : {"dezidu.asc", "dezidu.ans"}) {
        auto calls = callsOnFile(disk.log(), work);
        EXPECT_EQ(std::count(calls.begin(), calls.end(), "writeback"), 0) << work;
    }
    EXPECT_EQ(folderContents(), (std::set<std::string>{"news.txt", "news.ans"})) << "the body and the working files are gone";
    fs::remove_all(*other);
}

TEST(Publication, WorkingFilesThatAKilledRunLeftDoNotStandInTheWay) {
    TemporaryFolder folder;
    Files files(systemFileSystem());
    writeFile("news.txt", kOldAscii);
    writeFile("news.ans", kOldAnsi);
    writeFile(kBodyFileName, "Hello\r\nWorld \r\n");
    // Left in other cases of letters, and one of them a link: the names are one name all the same.
    writeFile("DEZIDU.ASC", "half a plain news file");
    fs::create_symlink("elsewhere.txt", "Dezidu.Ans");
    publishBulletin(files, kExample, {"Meeting", {1994, 3, 7}});
    EXPECT_EQ(readFile("news.txt"), kNewAscii);
    EXPECT_EQ(readFile("news.ans"), kNewAnsi);
    EXPECT_EQ(folderContents(), (std::set<std::string>{"news.txt", "news.ans"}));
}

TEST(Publication, ANewsPathNamingAWorkingFileIsRefusedBeforeAnythingIsWritten) {
    TemporaryFolder folder;
    Files files(systemFileSystem());
    writeFile(kBodyFileName, "Hello\r\n");
    auto settings = kExample;
    settings.ansiPath = "Dezidu.Asc";
    EXPECT_EQ(errorNumberOf([&] { publishBulletin(files, settings, {"S", {1994, 3, 7}}); }), err::badFileName);
    EXPECT_EQ(folderContents(), (std::set<std::string>{kBodyFileName}));
}

}  // namespace
}  // namespace dezidu

namespace dezidu {
namespace {

// A post over a page drawn from the old ANSI news takes the page's articles on the ANSI writer's
// word that it copied the old news unchanged: the old news is read once, by that copy, not again
// to be compared (others may write it here, so a comparison would read it rather than map it).
TEST(Publication, ThePageTakesItsArticlesOnTheAnsiWritersWordWithoutReadingTheOldNewsAgain) {
    testing::TemporaryFolder folder;
    auto settings = kExample;
    settings.htmlPath = "news.html";
    settings.feedPath = "news.atom";
    std::string old;
    for (int n = 0; old.size() < 200'000; ++n)
        old += "\x1b[1;36mLine " + std::to_string(n) + " of the earlier news, in colour.\r\n";
    testing::writeFile("news.txt", old);
    testing::writeFile("news.ans", old);
    testing::writeFile(kBodyFileName, "First\r\n");
    {
        Files files(systemFileSystem());
        publishBulletin(files, settings, {"First", {1994, 3, 7}});
    }
    fs::permissions("news.ans", fs::perms(0666));
    auto ansiSize = static_cast<std::int64_t>(fs::file_size("news.ans"));
    testing::writeFile(kBodyFileName, "Second\r\n");
    testing::FaultyFileSystem disk;
    Files files(disk);
    publishBulletin(files, settings, {"Second", {1994, 3, 8}});
    EXPECT_GT(disk.calls(testing::Operation::copyRange), 0);
    EXPECT_EQ(disk.bytesReadFrom("news.ans"), ansiSize);
}

}  // namespace
}  // namespace dezidu
