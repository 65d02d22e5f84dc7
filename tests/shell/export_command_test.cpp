// dezidu export: the page and the feed written once from the news files, to files replaced in one
// step or to standard output, and its usage errors and failures.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

#include "publish/published_news.hpp"
#include "shell/command_runs.hpp"
#include "support/heap_use.hpp"

namespace dezidu::testing {
namespace {

class ExportCommandTest : public CommandTest {
protected:
    void SetUp() override {
        CommandTest::SetUp();
        publishThreeBulletins();
        // Added to the settings already in the file, so this has to come after the bulletins are
        // published. The board name shows up in the page title, and one entry limits the feed to
        // the newest bulletin.
        writeFile("dezidu.cfg", readFile("dezidu.cfg") + "board = The Pit\r\nentries = 1\r\n");
    }
};

TEST_F(ExportCommandTest, WritesThePageAndTheFeedFromTheNewsFiles) {
    // The folder is made first because export does not create it: a path through a missing folder
    // fails with status 1, as a case further down shows.
    std::filesystem::create_directory("www");
    // The page replaces a file that exists while the feed is made anew, so one run covers both.
    writeFile("www/news.html", "old page");
    auto result = run({"export", "--html", "www/news.html", "--feed=www/news.atom"});
    EXPECT_EQ(result.status, 0) << result.err;
    EXPECT_EQ(result.out, "");
    auto page = readFile("www/news.html");
    // rfind from position 0 can match only at the start, so this asks whether the page begins with
    // the text.
    EXPECT_EQ(page.rfind("<!DOCTYPE html>\n", 0), 0u);
    EXPECT_NE(page.find("<title>The Pit news</title>"), std::string::npos);
    EXPECT_NE(page.find("Maintenance, 02:00"), std::string::npos);
    auto feed = readFile("www/news.atom");
    EXPECT_NE(feed.find("<title>Maintenance, 02:00</title>"), std::string::npos);
    EXPECT_EQ(feed.find("<title>New modem</title>"), std::string::npos);  // entries = 1
    // Nothing is left beside them.
    EXPECT_EQ(folderContents("www"), (std::set<std::string>{"news.atom", "news.html"}));
}

TEST_F(ExportCommandTest, AMinusWritesToStandardOutput) {
    auto result = run({"export", "--feed", "-"});
    EXPECT_EQ(result.status, 0) << result.err;
    EXPECT_EQ(result.out.rfind("<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<feed", 0), 0u);
    // The closing tag and its newline are 8 characters, so nothing may follow the feed on standard
    // output.
    EXPECT_EQ(result.out.substr(result.out.size() - 8), "</feed>\n");
}

TEST_F(ExportCommandTest, UsageErrorsAndFailures) {
    // `err` is the start of the first line on stderr. The last case stops after the command's
    // name, leaving the reason for the failed write open.
    const struct {
        std::vector<std::string> words;
        int status;
        std::string err;
    } cases[] = {
        {{"export"}, 2, "dezidu: export: give --html FILE, --feed FILE or both"},
        {{"export", "--html", ""}, 2, "dezidu: export: the name of FILE is empty"},
        {{"export", "--html"}, 2, "dezidu: export: option --html needs a value (FILE)"},
        {{"export", "--html", "no/such/folder/news.html"}, 1, "dezidu: export: "},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.words));
        auto result = run(c.words);
        EXPECT_EQ(result.status, c.status);
        // Must stop the test when it fails, because the next line reads element 0.
        ASSERT_FALSE(linesOf(result.err).empty());
        EXPECT_EQ(linesOf(result.err)[0].substr(0, c.err.size()), c.err);
    }
    // With one of the two news files gone, export fails, names that file and leaves no page
    // behind.
    std::filesystem::remove("NEWS.ANS");
    auto result = run({"export", "--html", "page.html"});
    EXPECT_EQ(result.status, 1);
    EXPECT_NE(result.err.find("NEWS.ANS"), std::string::npos) << result.err;
    EXPECT_FALSE(std::filesystem::exists("page.html"));
}

}  // namespace
}  // namespace dezidu::testing

namespace dezidu::testing {
namespace {

// The news is read as a stream: an export of many megabytes of news holds a few rows of it.
TEST_F(ExportCommandTest, AnExportOfLargeNewsHoldsLittle) {
    // 16 MiB of coloured lines, numbered from 0 and put below the bulletins, four times what the
    // export may hold.
    std::string old;
    for (int line = 0; old.size() < (16u << 20); ++line) old += "\x1b[1;3" + std::to_string(line % 8) + "mOld news line " + std::to_string(line) + "\r\n";
    writeFile("NEWS.ANS", readFile("NEWS.ANS") + old);
    // Measured once `old` is built, so the test's own text is not counted as the export's.
    std::size_t before = heapInUse();
    resetHeapPeak();
    auto result = run({"export", "--html", "news.html", "--feed", "news.atom"});
    // Checked before the page is read back, as that puts the whole page on the heap.
    EXPECT_LT(heapPeak() - before, 4u << 20);
    ASSERT_EQ(result.status, 0) << result.err;
    auto page = readFile("news.html");
    EXPECT_NE(page.find("Old news line 0\n"), std::string::npos);
    // Numbers start at 0, so the last line's is the count of newlines less one. Finding the first
    // and the last line shows that the news was not cut short.
    EXPECT_NE(page.find("Old news line " + std::to_string(std::count(old.begin(), old.end(), '\n') - 1) + "<"), std::string::npos);
}

}  // namespace
}  // namespace dezidu::testing
