// The web page of the news: the rows of cells as spans of the 16 PC colours, the blocks as
// articles with ids that stay, and the text after the bulletins.
#include "publish/web/news_page.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <regex>

#include "support/heap_use.hpp"
#include "platform/files/file_reader.hpp"
#include "platform/machine/calendar_date.hpp"
#include "publish/published_news.hpp"
#include "publish/web/news_feed.hpp"
#include "publish/readers/ansi_screen.hpp"
#include "publish/readers/bulletin_index.hpp"

namespace dezidu {
namespace {

using testing::MachineTest;
using testing::readFile;

std::string pageOf(std::string_view ansi, PageOptions options = {}) {
    std::string page;
    writeNewsPage(ansi, options, [&](std::string_view text) { page += text; });
    return page;
}

// The rows of every <pre> of the page, in order (the line end right after <pre> is not its text).
std::vector<std::string> rowsOf(const std::string& page) {
    std::vector<std::string> rows;
    for (auto pre = page.find("<pre>\n"); pre != std::string::npos; pre = page.find("<pre>\n", pre + 1)) {
        auto end = page.find("</pre>", pre);
        std::string inside = page.substr(pre + 6, end - pre - 6);
        for (std::size_t at = 0;;) {
            auto lf = inside.find('\n', at);
            rows.push_back(inside.substr(at, lf == std::string::npos ? std::string::npos : lf - at));
            if (lf == std::string::npos) break;
            at = lf + 1;
        }
    }
    return rows;
}

std::vector<std::string> idsOf(const std::string& page) {
    std::vector<std::string> ids;
    std::regex article("<article id=\"([^\"]+)\">");
    for (std::sregex_iterator i(page.begin(), page.end(), article), end; i != end; ++i) ids.push_back((*i)[1]);
    return ids;
}

TEST(NewsPageTest, EachRowIsItsCellsInRunsOfOneLook) {
    const struct {
        const char* name;
        std::string ansi;
        bool ice;
        std::string row;
    } cases[] = {
        {"light grey on black needs no element", "Hello", false, "Hello"},
        {"an empty row keeps its place", "\r\nx", false, ""},
        {"text on black is in its colour's element", "\x1b[1;36mcyan \x1b[0;31mred", false, "<a>cyan </a><samp>red</samp>"},
        {"colours on a background are boxes in a row of its own", "\x1b[1;33;44mA\x1b[0;31mB", false,
         "<span class=r><span class=\"fe b1\">A</span><samp>B</samp></span>"},
        {"blanks join the run beside them whatever their colour", "\x1b[32ma\x1b[35m \x1b[32mb", false, "<abbr>a b</abbr>"},
        {"a blank on a background shows, trailing blanks on black do not", "\x1b[41m  \x1b[40m   ", false,
         "<span class=r><span class=b4>  </span></span>"},
        {"blink without iCE colours", "\x1b[5;36mz", false, "<bdi class=k>z</bdi>"},
        {"blink with iCE colours is a bright background", "\x1b[5;46mz", true, "<span class=r><span class=bb>z</span></span>"},
        {"blocks are drawn as backgrounds, each kind its own run", "\x1b[31;42m\xdb\xdb\xdf\xdc\xdd\xde.", false,
         "<span class=r><span class=\"f4 b2 zf\">\u2588\u2588</span><span class=\"f4 b2 zt\">\u2580</span>"
         "<span class=\"f4 b2 zb\">\u2584</span><span class=\"f4 b2 zl\">\u258c</span><span class=\"f4 b2 zr\">\u2590</span>"
         "<span class=\"f4 b2\">.</span></span>"},
        {"a blank does not join a block", "\xdb \xdb", false, "<span class=r><span class=zf>\u2588</span> <span class=zf>\u2588</span></span>"},
        {"two colours taking turns are one element", "\x1b[1;31m=\x1b[33m-\x1b[31m=\x1b[33m-\x1b[31m=\x1b[33m-", false,
         "<a class=\"pc qe\">=-=-=-</a>"},
        {"fewer turns are elements of their own", "\x1b[1;31m=\x1b[33m-\x1b[31m=\x1b[33m-", false,
         "<var>=</var><i>-</i><var>=</var><i>-</i>"},
        {"the rarer colours are boxes", "\x1b[35mm", false, "<span class=r><span class=f5>m</span></span>"},
        {"markup characters are escaped, CP437 glyphs are their Unicode characters", "<&>\x01\x0e\x82\xff!", false,
         "&lt;&amp;&gt;\u263a\u266b\u00e9\u00a0!"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        PageOptions options;
        options.ice = c.ice;
        auto rows = rowsOf(pageOf(c.ansi, options));
        ASSERT_FALSE(rows.empty());
        EXPECT_EQ(c.ansi.rfind("\r\n", 0) == 0 ? rows.front() : rows.back(), c.row);  // the row that case is about
    }
    // Text goes on in its element from row to row, and what is open closes before the block ends.
    auto page = pageOf("\x1b[1;36mone\r\ntwo\r\n\x1b[1;44mthree\r\n");
    EXPECT_NE(page.find("<pre>\n<a>one\ntwo\n</a><span class=r><span class=\"fb b1\">three</span></span></pre>"),
              std::string::npos)
        << page;
}

TEST(NewsPageTest, TheTitleIsTheBoardsNameAndThePageHasNoScriptNorAnythingFetched) {
    PageOptions options;
    options.boardName = "The \x8e <Pit>";
    auto page = pageOf("text\r\n", options);
    EXPECT_NE(page.find("<title>The \u00c4 &lt;Pit&gt; news</title>"), std::string::npos);
    EXPECT_NE(page.find("<meta charset=\"utf-8\">"), std::string::npos);
    EXPECT_EQ(page.find("<script"), std::string::npos);
    EXPECT_EQ(page.find("url("), std::string::npos);
    EXPECT_EQ(page.find("@import"), std::string::npos);
    EXPECT_EQ(page.find("src="), std::string::npos);
    EXPECT_EQ(page.find("href="), std::string::npos);
    EXPECT_NE(pageOf("").find("<title>News</title>"), std::string::npos);
}

class NewsPageFilesTest : public MachineTest {};

TEST_F(NewsPageFilesTest, BulletinsAreArticlesWithHiddenHeadingsAndTheHandWrittenNewsASectionBelow) {
    testing::publishThreeBulletins(machine.files);
    auto page = pageOf(readFile("NEWS.ANS"));
    auto ids = idsOf(page);
    ASSERT_EQ(ids.size(), 3u);
    for (const auto& id : ids) EXPECT_TRUE(std::regex_match(id, std::regex("n[0-9]{8}-[0-9a-f]{16}"))) << id;
    EXPECT_EQ(ids[0].substr(0, 9), "n19960130");
    EXPECT_EQ(ids[2].substr(0, 9), "n19940307");
    EXPECT_NE(page.find("<h2 class=v>Maintenance, 02:00, <time datetime=\"1996-01-30\">01-30-1996</time></h2>"),
              std::string::npos);
    auto section = page.find("<section>\n<h2 class=v>Earlier news</h2>\n<pre>");
    ASSERT_NE(section, std::string::npos);
    EXPECT_GT(section, page.rfind("</article>"));
    EXPECT_NE(page.find("Welcome to the board!", section), std::string::npos);
    // One <pre> for each bulletin and one for the hand-written news.
    std::size_t pres = 0;
    for (auto at = page.find("<pre>"); at != std::string::npos; at = page.find("<pre>", at + 1)) ++pres;
    EXPECT_EQ(pres, 4u);
}

TEST_F(NewsPageFilesTest, AnArticleKeepsItsIdWhenLaterBulletinsArePostedAndOlderOnesTakenOut) {
    testing::publishThreeBulletins(machine.files);
    auto before = idsOf(pageOf(readFile("NEWS.ANS")));
    testing::publishOne(machine.files, {testing::settingsOfYear(1996), "Later", {"More."}, {1996, 2, 1}});
    auto after = idsOf(pageOf(readFile("NEWS.ANS")));
    ASSERT_EQ(after.size(), 4u);
    EXPECT_EQ(std::vector<std::string>(after.begin() + 1, after.end()), before);

    // Without the oldest bulletin the others keep theirs too.
    std::string ansi = readFile("NEWS.ANS");
    auto oldest = indexBulletins(ansi).bulletins.back();
    ansi.erase(oldest.offset, oldest.length);
    EXPECT_EQ(idsOf(pageOf(ansi)), std::vector<std::string>(after.begin(), after.end() - 1));
}

TEST_F(NewsPageFilesTest, ABulletinThatRepeatsTheOneAboveItGetsANumberedId) {
    auto repeat = testing::BulletinToPublish{testing::settingsOfYear(1996), "Again", {"Same."}, {1996, 2, 1}};
    testing::publishOne(machine.files, repeat);
    testing::publishOne(machine.files, repeat);
    testing::publishOne(machine.files, {testing::settingsOfYear(1996), "Other", {"Same."}, {1996, 2, 1}});
    auto ids = idsOf(pageOf(readFile("NEWS.ANS")));
    ASSERT_EQ(ids.size(), 3u);
    EXPECT_NE(ids[0], ids[1]);
    EXPECT_EQ(ids[2], ids[1] + "-2");
}

// Each <pre> begins at the row its block's first byte is drawn on: after lines of 80 columns
// (whose last glyph moves the cursor on) and after a sequence that moves the cursor up.
TEST_F(NewsPageFilesTest, EachBlockBeginsOnTheRowItsFirstByteIsDrawnOn) {
    for (const char* body : {"plain", "\x1b[2A\x1b[3Bmoved", "\x1b[5;1Hplaced"}) {
        SCOPED_TRACE(::testing::PrintToString(std::string(body)));
        std::filesystem::remove("NEWS.ANS");
        std::filesystem::remove("NEWS.TXT");
        testing::writeFile("NEWS.ANS", std::string(80, 'x') + "\r\nold\r\n");
        testing::publishOne(machine.files, {testing::settingsOfYear(1996), "One", {std::string(80, 'w'), "x"}, {1996, 2, 1}});
        testing::publishOne(machine.files, {testing::settingsOfYear(1996), "Two", {body}, {1996, 2, 2}});
        testing::publishOne(machine.files, {testing::settingsOfYear(1996), "Three", {"y"}, {1996, 2, 3}});
        auto ansi = readFile("NEWS.ANS");
        auto picture = drawAnsi(ansi);
        auto page = pageOf(ansi);
        auto index = indexBulletins(ansi);
        // The rows of each <pre>, and where the next one begins by drawing the file up to it.
        std::vector<std::size_t> starts;
        for (const auto& b : index.bulletins) starts.push_back(b.offset);
        starts.push_back(index.restOffset);
        std::size_t pre = 0, row = 0;
        for (auto at = page.find("<pre>"); at != std::string::npos; at = page.find("<pre>", at + 1), ++pre) {
            ASSERT_LT(pre, starts.size());
            AnsiInterpreter upTo;
            AnsiListener rowsNotWanted;
            upTo.feed(std::string_view(ansi).substr(0, starts[pre]), rowsNotWanted);
            auto expectedRow = static_cast<int>(upTo.rowsStarted()) - 1;
            EXPECT_EQ(static_cast<int>(row), pre == 0 ? 0 : expectedRow) << "block " << pre + 1;
            auto end = page.find("</pre>", at);
            // Its rows follow the line end after <pre>, one line end between each two.
            row += static_cast<std::size_t>(std::count(page.begin() + static_cast<long>(at), page.begin() + static_cast<long>(end), '\n'));
        }
        EXPECT_EQ(pre, 4u);
        EXPECT_EQ(static_cast<int>(row), picture.rows);  // the last line end opens no row
    }
}

// With the head kept above the bulletins, the head is a section of its own above the articles;
// without, a file that does not begin with a bulletin is all text that is no bulletin.
TEST_F(NewsPageFilesTest, AHeadKeptAboveTheBulletinsIsASectionAboveThem) {
    testing::publishThreeBulletins(machine.files);
    auto ansi = "\x1b[1;31mTHE PIT\r\n\r\n" + readFile("NEWS.ANS");
    PageOptions kept;
    kept.top = NewsTop::head;
    auto page = pageOf(ansi, kept);
    auto notice = page.find("<section>\n<h2 class=v>Standing notice</h2>\n<pre>\n<var>THE PIT");
    ASSERT_NE(notice, std::string::npos) << page;
    EXPECT_LT(notice, page.find("<article"));
    EXPECT_EQ(idsOf(page).size(), 3u);
    EXPECT_NE(page.find("<h2 class=v>Earlier news</h2>"), std::string::npos);

    page = pageOf(ansi);
    EXPECT_EQ(idsOf(page).size(), 0u);
    EXPECT_EQ(page.find("Standing notice"), std::string::npos);
    EXPECT_NE(page.find("<h2 class=v>Earlier news</h2>\n<pre>\n<var>THE PIT"), std::string::npos);
}

// News longer than a million rows is drawn whole: the page is written as the rows are drawn, so
// nothing bounds its rows, and the last line end opens no row of its own.
TEST(NewsPageTest, NewsOfMoreThanAMillionRowsIsDrawnWhole) {
    constexpr int kLines = 1'000'010;
    std::string ansi;
    ansi.reserve(static_cast<std::size_t>(kLines) * 2);
    for (int line = 0; line < kLines; ++line) ansi += line % 2 ? "a\n" : "b\n";
    auto page = pageOf(ansi);
    auto rows = rowsOf(page);
    ASSERT_EQ(rows.size(), static_cast<std::size_t>(kLines));
    EXPECT_EQ(rows.front(), "b");
    // Row r holds line r, "a" on the odd ones.
    EXPECT_EQ(rows.back(), (kLines - 1) % 2 ? "a" : "b");
}

// A piece of bytes over and over, never held whole; the page opens one for each reading.
class Repeated : public ByteSource {
public:
    Repeated(std::string piece, std::size_t times) : piece_(std::move(piece)), left_(times) {}
    std::size_t read(char* buffer, std::size_t count) override {
        std::size_t n = 0;
        while (left_ > 0 && count - n >= piece_.size()) {
            std::copy(piece_.begin(), piece_.end(), buffer + n);
            n += piece_.size();
            --left_;
        }
        return n;
    }
    void seek(std::int64_t) override { ADD_FAILURE() << "no line here is longer than the reader keeps"; }

private:
    std::string piece_;
    std::size_t left_;
};

TEST(NewsPageTest, ThePageAndTheFeedAreWrittenInTheSameMemoryWhateverTheSizeOfTheNews) {
    std::string divider;
    for (int i = 0; i < 79; ++i) divider += i % 2 ? "\x1b[1;34m-" : "\x1b[1;36m=";
    const struct {
        const char* input;
        std::string piece;
    } cases[] = {
        {"coloured text", "\x1b[1;31mred \x1b[44mblue \xdb\xdb\r\n"},
        {"moves that draw over the rows above", "\x1b[2Aup\x1b[3Bdown\x1b[K\r\n"},
        {"one endless line", std::string(1024, 'x')},
        {"bulletins, each of another day than the one above it", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.input);
        constexpr std::size_t kBytes = 8u << 20;  // 8 MiB of news
        std::size_t written = 0;
        auto count = [&](std::string_view text) { written += text.size(); };
        std::size_t before = testing::heapInUse();
        testing::resetHeapPeak();
        if (c.piece.empty()) {
            // Bulletins whose dates all differ, so that no day's ids add up, made as they are read.
            class Bulletins : public ByteSource {
            public:
                explicit Bulletins(const std::string& divider) : divider_(divider) {}
                std::size_t read(char* buffer, std::size_t count) override {
                    if (at_ == text_.size()) {
                        if (made_ >= kBytes) return 0;
                        CalendarDate date{1900 + static_cast<int>(n_ / 365) % 8000, 1 + static_cast<int>(n_ % 12), 1 + static_cast<int>(n_ % 28)};
                        ++n_;
                        text_ = divider_ + "\r\n\r\nSubject : News\r\nDate    : " + formatDate(date) +
                                "\r\n\r\n\x1b[1;36mThe sysop had something to say.\r\n\r\nPosted with Dezidu\r\n";
                        made_ += text_.size();
                        at_ = 0;
                    }
                    std::size_t n = std::min(count, text_.size() - at_);
                    std::copy_n(text_.data() + at_, n, buffer);
                    at_ += n;
                    return n;
                }
                void seek(std::int64_t) override { ADD_FAILURE() << "no line here is longer than the reader keeps"; }

            private:
                const std::string& divider_;
                std::string text_;
                std::size_t at_ = 0, made_ = 0, n_ = 0;
            };
            NewsOpener open = [&] { return std::unique_ptr<ByteSource>(std::make_unique<Bulletins>(divider)); };
            writeNewsPage(open, {}, count);
            FeedOptions feed;
            feed.entries = -1;
            writeNewsFeed(open, feed, count);
        } else {
            NewsOpener open = [&] { return std::unique_ptr<ByteSource>(std::make_unique<Repeated>(c.piece, kBytes / c.piece.size())); };
            writeNewsPage(open, {}, count);
        }
        // A few buffers, rows and lines, however much there is to draw.
        EXPECT_LT(testing::heapPeak() - before, 2u << 20);
        // All of it: the page of news is not much smaller than the news.
        EXPECT_GT(written, kBytes / 3);
    }
}

TEST_F(NewsPageFilesTest, EmptyRowsAfterTheLastBulletinMakeNoSection) {
    testing::publishOne(machine.files, {testing::settingsOfYear(1996), "Only", {"One."}, {1996, 2, 1}});
    auto page = pageOf(readFile("NEWS.ANS") + "\r\n\r\n");
    EXPECT_EQ(page.find("<section>"), std::string::npos);
    // Empty rows before text that shows are kept with it.
    page = pageOf(readFile("NEWS.ANS") + "\r\nold\r\n");
    auto section = page.find("<section>");
    ASSERT_NE(section, std::string::npos);
    EXPECT_NE(page.find("<pre>\n\n\n<i>old</i></pre>", section),
              std::string::npos)
        << page.substr(section);
}

}  // namespace
}  // namespace dezidu

namespace dezidu {
namespace {

// Bulletins all of one day, each another but the last, which repeats the first, made as they are
// read.
class OneDay : public ByteSource {
public:
    explicit OneDay(int bulletins) : bulletins_(bulletins) {}
    std::size_t read(char* buffer, std::size_t count) override {
        if (at_ == text_.size()) {
            if (n_ == bulletins_) return 0;
            int subject = n_ + 1 == bulletins_ ? 0 : n_;
            text_.clear();
            for (int i = 0; i < 79; ++i) text_ += i % 2 ? "\x1b[1;34m-" : "\x1b[1;36m=";
            text_ += "\r\n\r\nSubject : News " + std::to_string(subject) +
                    "\r\nDate    : 01-30-1996\r\n\r\nThe sysop had something to say.\r\n\r\nPosted with Dezidu\r\n";
            ++n_;
            at_ = 0;
        }
        std::size_t n = std::min(count, text_.size() - at_);
        std::copy_n(text_.data() + at_, n, buffer);
        at_ += n;
        return n;
    }
    void seek(std::int64_t offset) override {
        // Read again from a bulletin on: each is as long as the others but for its number.
        n_ = 0;
        at_ = text_.size();
        std::vector<char> skipped(static_cast<std::size_t>(offset));
        std::size_t got = 0;
        while (got < skipped.size()) got += read(skipped.data() + got, skipped.size() - got);
    }

private:
    int bulletins_;
    std::string text_;
    std::size_t at_ = 0;
    int n_ = 0;
};

// The ids of a day of more bulletins than the ids hold are the same as ever (a repeat far below
// the bulletin it repeats is numbered), in the same memory.
TEST(NewsPageTest, TheIdsOfAGreatManyBulletinsOfOneDayAreNumberedInTheSameMemory) {
    static constexpr int kBulletins = 120'000;
    NewsOpener open = [] { return std::unique_ptr<ByteSource>(std::make_unique<OneDay>(kBulletins)); };
    std::vector<std::string> ids;  // of the first two and the last two articles
    std::string pending;
    std::size_t before = testing::heapInUse();
    testing::resetHeapPeak();
    writeNewsPage(open, {}, [&](std::string_view text) {
        std::string bytes = pending + std::string(text);
        std::size_t at = 0;
        for (auto found = bytes.find("<article id=\""); found != std::string::npos; found = bytes.find("<article id=\"", at)) {
            auto end = bytes.find('"', found + 13);
            if (end == std::string::npos) break;
            ids.push_back(bytes.substr(found + 13, end - found - 13));
            if (ids.size() > 4) ids.erase(ids.begin() + 2);
            at = end;
        }
        pending = bytes.substr(std::max(at, bytes.size() > 64 ? bytes.size() - 64 : 0));
    });
    EXPECT_LT(testing::heapPeak() - before, 4u << 20);
    ASSERT_EQ(ids.size(), 4u);
    EXPECT_EQ(ids[3], ids[0] + "-2");
    EXPECT_EQ(ids[2].find('-', 10), std::string::npos) << ids[2];
    EXPECT_NE(ids[2], ids[1]);
}

}  // namespace
}  // namespace dezidu
