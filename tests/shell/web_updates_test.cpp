// The web page and the feed through every command that changes the news (post, remove, trim,
// repair, edit): each writes them in the
// same update as the news files, from the new ANSI news; without their settings nothing of them
// is written.
#include <gtest/gtest.h>

#include "publish/published_news.hpp"
#include "publish/web/page_stamp.hpp"
#include "shell/command_runs.hpp"

namespace dezidu::testing {
namespace {

class WebUpdatesTest : public CommandTest {
protected:
    void SetUp() override {
        CommandTest::SetUp();
        today = {1996, 2, 1};
        publishThreeBulletins();
        withoutWeb = readFile("dezidu.cfg");
        writeFile("dezidu.cfg", withoutWeb + "html = news.html\r\nfeed = news.atom\r\nboard = The Pit\r\n");
    }

    // The page and the feed of the news files as they are now, as export writes them.
    void expectPageAndFeedOfTheNews(const std::string& after) {
        SCOPED_TRACE(after);
        auto page = run({"export", "--html", "-"});
        auto feed = run({"export", "--feed", "-"});
        ASSERT_EQ(page.status, 0) << page.err;
        ASSERT_EQ(feed.status, 0) << feed.err;
        EXPECT_EQ(withoutStamp(readFile("news.html")), withoutStamp(page.out));
        EXPECT_EQ(readFile("news.atom"), feed.out);
    }

    std::string withoutWeb;
};

TEST_F(WebUpdatesTest, PostRemoveTrimRepairAndEditWriteThePageAndTheFeedWithTheNewsFiles) {
    auto posted = run({"post", "-s", "Fourth", "-"}, "The fourth.\n");
    ASSERT_EQ(posted.status, 0) << posted.err;
    expectPageAndFeedOfTheNews("post");
    EXPECT_NE(readFile("news.atom").find("<title>Fourth</title>"), std::string::npos);

    auto removed = run({"remove", "2"});
    ASSERT_EQ(removed.status, 0) << removed.err;
    expectPageAndFeedOfTheNews("remove");
    EXPECT_EQ(readFile("news.html").find("Maintenance, 02:00"), std::string::npos);

    auto trimmed = run({"trim", "--keep", "1"});
    ASSERT_EQ(trimmed.status, 0) << trimmed.err;
    expectPageAndFeedOfTheNews("trim");
    EXPECT_EQ(readFile("news.html").find("New modem"), std::string::npos);

    // The plain file loses its bulletin by hand; repair writes it back, and the page again.
    writeFile("news.html", "stale");
    auto plain = readFile("NEWS.TXT");
    writeFile("NEWS.TXT", plain.substr(plain.find("Posted with Dezidu\r\n") + 20));
    auto repaired = run({"repair", "--from", "ansi"});
    ASSERT_EQ(repaired.status, 0) << repaired.err;
    EXPECT_EQ(readFile("NEWS.TXT"), plain);
    expectPageAndFeedOfTheNews("repair");

    auto edited = run({"edit", "1", "-s", "Fourth, edited", "-"}, "The fourth, edited.\n");
    ASSERT_EQ(edited.status, 0) << edited.err;
    expectPageAndFeedOfTheNews("edit");
    EXPECT_NE(readFile("news.atom").find("<title>Fourth, edited</title>"), std::string::npos);
    auto contents = folderContents();
    for (const char* name : {"news.atom", "news.html", "NEWS.ANS", "NEWS.TXT"}) EXPECT_EQ(contents.count(name), 1u) << name;
    for (const auto& name : contents) EXPECT_EQ(name.rfind(".dezidu-", 0), std::string::npos) << name;
}

TEST_F(WebUpdatesTest, WithoutTheirSettingsNothingOfThemIsWritten) {
    writeFile("dezidu.cfg", withoutWeb + "board = The Pit\r\n");
    auto news = readFile("NEWS.ANS");
    auto posted = run({"post", "-s", "Fourth", "-"}, "The fourth.\n");
    ASSERT_EQ(posted.status, 0) << posted.err;
    EXPECT_EQ(run({"remove", "1"}).status, 0);
    EXPECT_EQ(readFile("NEWS.ANS"), news);
    EXPECT_EQ(folderContents(), (std::set<std::string>{"NEWS.ANS", "NEWS.TXT", "dezidu.cfg", "tmp"}));
}

TEST_F(WebUpdatesTest, APageThatCannotBeWrittenStopsThePostBeforeAnythingChanges) {
    writeFile("dezidu.cfg", withoutWeb + "html = missing/news.html\r\n");
    auto plain = readFile("NEWS.TXT"), ansi = readFile("NEWS.ANS");
    auto posted = run({"post", "-s", "Fourth", "-"}, "The fourth.\n");
    EXPECT_EQ(posted.status, 1);
    EXPECT_NE(posted.err.find("the folder of the news file missing/news.html does not exist"), std::string::npos)
        << posted.err;
    EXPECT_EQ(readFile("NEWS.TXT"), plain);
    EXPECT_EQ(readFile("NEWS.ANS"), ansi);
}

}  // namespace
}  // namespace dezidu::testing
