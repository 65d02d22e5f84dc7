// The Atom feed of the news: its head, one entry for each of the newest bulletins with ids that
// stay, bodies as plain text, and links to the page only to a web address.
#include "publish/web/news_feed.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <regex>

#include "publish/published_news.hpp"
#include "platform/files/file_reader.hpp"
#include "publish/readers/bulletin_index.hpp"
#include "publish/readers/line_reader.hpp"

namespace dezidu {
namespace {

using testing::MachineTest;
using testing::readFile;

// Gathers the pieces the writer hands to its callback into one string, so a test can look for text
// that spans two pieces.
std::string feedOf(std::string_view ansi, FeedOptions options) {
    std::string feed;
    writeNewsFeed(ansi, options, [&](std::string_view text) { feed += text; });
    return feed;
}

// Gives the first capture group of each match in the order of the text. A pattern without a group
// still gives one empty string for each match, so then only the count means something.
std::vector<std::string> all(const std::string& text, const std::string& pattern) {
    std::vector<std::string> found;
    // The iterators keep a pointer to the expression, so it needs a name and must outlive the
    // loop.
    std::regex re(pattern);
    for (std::sregex_iterator i(text.begin(), text.end(), re), end; i != end; ++i) found.push_back((*i)[1]);
    return found;
}

class NewsFeedTest : public MachineTest {
protected:
    FeedOptions options{"The \x8e Pit", "https://bbs.example.org/news.html", 50, {2026, 12, 26}};
};

TEST_F(NewsFeedTest, OneEntryForEachBulletinNewestFirstWithItsSubjectDateAndBody) {
    testing::publishThreeBulletins(machine.files);
    auto feed = feedOf(readFile("NEWS.ANS"), options);
    // With 0 as its last position, rfind tries the start of the feed alone, so 0 means that the
    // feed begins with this text.
    EXPECT_EQ(feed.rfind("<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<feed xmlns=\"http://www.w3.org/2005/Atom\">\n", 0), 0u);
    // The letter outside ASCII drops out of the tag: "The \x8e Pit" gives "the-pit". The feed's
    // time is the newest bulletin's day at noon, not the date in the options.
    EXPECT_NE(feed.find("  <id>tag:the-pit,1980:news</id>\n  <title>The \u00c4 Pit</title>\n"
                        "  <updated>1996-01-30T12:00:00Z</updated>\n"),
              std::string::npos);
    EXPECT_EQ(all(feed, "<entry>\n    <id>[^<]*</id>\n    <title>([^<]*)</title>"),
              (std::vector<std::string>{"Maintenance, 02:00", "New modem", "Board opens"}));
    // [^] matches line ends too, which a dot would not, and the lazy repeat stops at the first
    // time after each <entry>.
    EXPECT_EQ(all(feed, "<entry>[^]*?<updated>([^<]*)</updated>"),
              (std::vector<std::string>{"1996-01-30T12:00:00Z", "1995-11-02T12:00:00Z", "1994-03-07T12:00:00Z"}));
    EXPECT_EQ(all(feed, "<content type=\"text\">([^<]*)</content>"),
              (std::vector<std::string>{"The board goes down at 02:00.\nBack at 03:00.\n  -- the sysop",
                                        "A 28.8k modem on line 2.", "We are online.\n\nCall 555-0199."}));
    auto ids = all(feed, "<entry>\n    <id>([^<]*)</id>");
    ASSERT_EQ(ids.size(), 3u);
    EXPECT_TRUE(std::regex_match(ids[0], std::regex("tag:the-pit,1996-01-30:n19960130-[0-9a-f]{16}"))) << ids[0];
    // What follows the last colon of an entry's id is also the fragment of its link, so the two
    // must change together.
    EXPECT_EQ(all(feed, "<link rel=\"alternate\" type=\"text/html\" href=\"([^\"]*)\"/>\n    <content")[0],
              "https://bbs.example.org/news.html#" + ids[0].substr(ids[0].rfind(':') + 1));
}

TEST_F(NewsFeedTest, AnEntryKeepsItsIdInLaterFeedsAndTheFeedHoldsTheNewestEntriesOnly) {
    testing::publishThreeBulletins(machine.files);
    auto before = all(feedOf(readFile("NEWS.ANS"), options), "<entry>\n    <id>([^<]*)</id>");
    testing::publishOne(machine.files, {testing::settingsOfYear(1996), "Later", {"More."}, {1996, 2, 1}});
    // Four bulletins are published by now, so the two entries are "Later" and the one that was
    // newest before; that one must have its old id in second place.
    options.entries = 2;
    auto feed = feedOf(readFile("NEWS.ANS"), options);
    auto after = all(feed, "<entry>\n    <id>([^<]*)</id>");
    ASSERT_EQ(after.size(), 2u);
    EXPECT_EQ(after[1], before[0]);
    // The author right after the time and the indent of two spaces mark this as the time of the
    // feed's head, not of an entry.
    EXPECT_NE(feed.find("<updated>1996-02-01T12:00:00Z</updated>\n  <author>"), std::string::npos);
}

TEST_F(NewsFeedTest, WithTheHeadKeptTheBulletinsBelowItAreTheEntries) {
    testing::publishThreeBulletins(machine.files);
    auto ansi = "\x1b[1;31mTHE PIT\r\n\r\n" + readFile("NEWS.ANS");
    // By default, text above the first bulletin leaves the feed without entries.
    EXPECT_EQ(all(feedOf(ansi, options), "<entry>").size(), 0u);
    options.top = NewsTop::head;
    EXPECT_EQ(all(feedOf(ansi, options), "<entry>\n    <id>[^<]*</id>\n    <title>([^<]*)</title>"),
              (std::vector<std::string>{"Maintenance, 02:00", "New modem", "Board opens"}));
}

TEST_F(NewsFeedTest, TextIsEscapedAndColourSequencesTakenOut) {
    testing::publishOne(machine.files,
                        {testing::settingsOfYear(1996), "A <b> & c", {"\x1b[5mx < y\x1b[2J & \x82", "line"}, {1996, 2, 1}});
    std::string ansi = readFile("NEWS.ANS");
    auto feed = feedOf(ansi, options);
    EXPECT_NE(feed.find("<title>A &lt;b&gt; &amp; c</title>"), std::string::npos) << feed;
    EXPECT_NE(feed.find("<content type=\"text\">x &lt; y &amp; \u00e9\nline</content>"), std::string::npos) << feed;
}

TEST_F(NewsFeedTest, OnlyAWebAddressIsLinkedAndAFeedWithoutBulletinsHasTodaysTime) {
    testing::publishThreeBulletins(machine.files);
    // The last address has the right scheme but is refused for the blank in it.
    for (const char* url : {"", "javascript:alert(1)", "ftp://bbs.example.org/", "https://a b/"}) {
        SCOPED_TRACE(url);
        options.pageUrl = url;
        EXPECT_EQ(feedOf(readFile("NEWS.ANS"), options).find("<link"), std::string::npos);
    }
    // The scheme counts in capitals too, and the address's own fragment is cut off in the link.
    options.pageUrl = "HTTP://bbs.example.org/news.html#top";
    auto feed = feedOf(readFile("NEWS.ANS"), options);
    EXPECT_NE(feed.find("<link rel=\"alternate\" type=\"text/html\" href=\"HTTP://bbs.example.org/news.html\"/>"),
              std::string::npos);

    // Without a name the tag falls back to "dezidu" and the title to "News"; without a bulletin
    // the time comes from the date in the options.
    options.boardName = "";
    feed = feedOf("Just text.\r\n", options);
    EXPECT_NE(feed.find("<id>tag:dezidu,1980:news</id>\n  <title>News</title>\n  <updated>2026-12-26T12:00:00Z</updated>"),
              std::string::npos)
        << feed;
    EXPECT_EQ(feed.find("<entry>"), std::string::npos);
}

// A body line longer than the lines the bulletin reader keeps whole: its every byte is in the
// entry's body and in its id, so two bulletins that part only at its end have ids of their own.
TEST_F(NewsFeedTest, ABodyLineLongerThanTheReaderKeepsIsReadWhole) {
    auto bulletin = [](char last) {
        std::string divider;
        for (int i = 0; i < 79; ++i) divider += i % 2 ? '-' : '=';
        // The line is kKept + 1000 bytes with the last one replaced, so the body expected below
        // has kKept + 999 times L before it.
        std::string line(NewsLine::kKept + 1000, 'L');
        line.back() = last;
        return divider + "\r\n\r\nSubject : Long\r\nDate    : 02-01-1996\r\n\r\n" + line +
               "\r\nend\r\n\r\nPosted with Dezidu\r\n";
    };
    std::vector<std::string> ids;
    for (char last : {'x', 'y'}) {
        auto feed = feedOf(bulletin(last), options);
        // Found without a regular expression, which would recurse once for each byte of the body.
        std::string content = "<content type=\"text\">" + std::string(NewsLine::kKept + 999, 'L') + last + "\nend</content>";
        EXPECT_NE(feed.find(content), std::string::npos);
        auto body = feed.find(content);
        // The long body goes before the expression runs over the feed. If it was not found,
        // nothing is erased and the check of the id still runs.
        feed.erase(body == std::string::npos ? 0 : body, body == std::string::npos ? 0 : content.size());
        auto id = all(feed, "<entry>\n    <id>([^<]*)</id>");
        ASSERT_EQ(id.size(), 1u);
        ids.push_back(id[0]);
    }
    EXPECT_NE(ids[0], ids[1]);
}

}  // namespace
}  // namespace dezidu

namespace dezidu {
namespace {

// The news as it is read, counting the bytes each reader takes.
class CountedNews : public ByteSource {
public:
    // The count lives outside the reader, so it adds up over all the readers opened on the same
    // news. The view does not own its bytes: the string must outlive the reader.
    CountedNews(std::string_view news, std::size_t& taken) : news_(news), taken_(taken) {}
    std::size_t read(char* buffer, std::size_t count) override {
        // The subtraction is unsigned, so a seek must stay within the news. At its end n is 0,
        // which tells the caller that nothing is left.
        std::size_t n = std::min(count, news_.size() - at_);
        std::copy_n(news_.data() + at_, n, buffer);
        at_ += n;
        taken_ += n;
        return n;
    }
    void seek(std::int64_t offset) override { at_ = static_cast<std::size_t>(offset); }

private:
    std::string_view news_;
    std::size_t at_ = 0;
    std::size_t& taken_;
};

// The feed reads the news up to its last entry, not the older bulletins below.
TEST_F(NewsFeedTest, TheFeedReadsNoFurtherThanItsNewestBulletins) {
    testing::publishThreeBulletins(machine.files);
    std::string news = readFile("NEWS.ANS");
    // Index 1 is the second bulletin from the top, so the text repeated below starts with that one
    // and runs to the end of the file.
    auto firstTwo = indexBulletins(news).bulletins[1];
    std::string older;
    while (older.size() < (8u << 20)) older += news.substr(firstTwo.offset);
    news += older;
    std::size_t taken = 0;
    // Each call starts a new reader at the first byte.
    NewsOpener open = [&] { return std::unique_ptr<ByteSource>(std::make_unique<CountedNews>(news, taken)); };
    options.entries = 2;
    std::string feed;
    writeNewsFeed(open, options, [&](std::string_view text) { feed += text; });
    EXPECT_EQ(all(feed, "<entry>()").size(), 2u);
    // The news is over 8 MiB, so a reading to its end would pass this limit of 1 MiB many times
    // over, while buffered reading of the top stays below it.
    EXPECT_LT(taken, 1u << 20);
}

}  // namespace
}  // namespace dezidu
