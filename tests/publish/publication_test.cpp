// Publishing through the file layer alone: no screen, no keyboard, no front end.
#include <gtest/gtest.h>

#include <filesystem>
#include <vector>

#include "config/settings.hpp"
#include "platform/files/file_system.hpp"
#include "platform/files/files.hpp"
#include "platform/files/platform_error.hpp"
#include "publish/expected_news.hpp"
#include "publish/news_paths.hpp"
#include "publish/publication.hpp"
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
    EXPECT_EQ(seen.steps, (std::vector<PublicationStep>{PublicationStep::plainNews, PublicationStep::colouredNews,
                                                         PublicationStep::puttingInPlace}));
    EXPECT_EQ(folderContents(), (std::set<std::string>{"news.txt", "news.ans"}));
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
