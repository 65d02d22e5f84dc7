// The page of the news after a post takes the earlier page's articles as they are, and only where
// that page was drawn from the very bytes below the new bulletin and they are drawn the same
// below it; whatever it takes or draws, the page is the one a whole drawing gives.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <functional>
#include <optional>

#include "platform/files/file_system.hpp"
#include "platform/base/platform_error.hpp"
#include "platform/files/files.hpp"
#include "config/settings.hpp"
#include "platform/machine/calendar_date.hpp"
#include "publish/ansi_format.hpp"
#include "publish/news_files.hpp"
#include "publish/web/news_blocks.hpp"
#include "publish/web/news_page.hpp"
#include "publish/web/page_file.hpp"
#include "publish/web/page_stamp.hpp"
#include "support/fault_checks.hpp"
#include "support/faulty_file_system.hpp"
#include "support/test_machine.hpp"

namespace dezidu {
namespace {

using testing::withoutStamp;

// A bulletin as Dezidu writes it into the ANSI news.
std::string bulletin(const std::string& subject, const std::string& date, const std::string& body) {
    std::string block;
    for (int i = 0; i < 79; ++i) block += i % 2 ? "\x1b[1;34m-" : "\x1b[1;36m=";
    block += "\r\n\r\n\x1b[1;37mSubject : \x1b[1;32m" + subject + "\r\n\x1b[1;37mDate    : \x1b[1;32m" + date +
             "\r\n\r\n\x1b[1;36m" + body + "\r\n\r\n\x1b[1;33mPosted with Dezidu\r\n";
    return block;
}

const std::string kOldNews = bulletin("Second", "01-30-1996", "The second bulletin.") +
                             bulletin("First", "01-29-1996", "The first, \x1b[44mon blue\x1b[40m.") +
                             "\x1b[0mOld news, by hand.\r\n";

// The page an earlier update wrote, in memory, with the old and the new ANSI news.
class EarlierInMemory : public EarlierPage {
public:
    EarlierInMemory(std::string page, std::string oldAnsi, std::string newAnsi, AnsiIdentity identity)
        : page_(std::move(page)), old_(std::move(oldAnsi)), new_(std::move(newAnsi)), identity_(identity) {}

    std::int64_t size() override { return static_cast<std::int64_t>(page_.size()); }
    std::string read(std::int64_t offset, std::size_t count) override {
        return offset >= size() ? "" : page_.substr(static_cast<std::size_t>(offset), count);
    }
    AnsiIdentity oldAnsi() override { return identity_; }
    bool sameAnsiTail(std::int64_t newOffset, std::int64_t oldOffset) override {
        return new_.substr(static_cast<std::size_t>(newOffset)) == old_.substr(static_cast<std::size_t>(oldOffset));
    }
    const std::string& page() const { return page_; }

private:
    std::string page_, old_, new_;
    AnsiIdentity identity_;
};

std::string drawn(const std::string& ansi, const PageOptions& options, std::optional<AnsiIdentity> from) {
    std::string page;
    writeNewsPage(openerOf(ansi), options, PageOut{[&](std::string_view text) { page += text; }, {}}, from, nullptr);
    return page;
}

struct Redrawn {
    std::string page;
    bool carried = false;
};

// The page of `newAnsi` with the page of `oldAnsi` before it; `change` may alter what the earlier
// page and the old news look like by then.
Redrawn redrawn(const std::string& oldAnsi, const std::string& newAnsi, PageOptions oldOptions, PageOptions newOptions,
                const std::function<void(std::string& page, AnsiIdentity& old)>& change = {}) {
    AnsiIdentity old{1, 2, static_cast<std::int64_t>(oldAnsi.size()), 3};
    auto oldPage = drawn(oldAnsi, oldOptions, old);
    if (change) change(oldPage, old);
    EarlierInMemory earlier(oldPage, oldAnsi, newAnsi, old);
    Redrawn result;
    PageOut out{[&](std::string_view text) { result.page += text; },
                [&](std::int64_t offset, std::int64_t length) {
                    result.page += earlier.page().substr(static_cast<std::size_t>(offset), static_cast<std::size_t>(length));
                    result.carried = true;
                }};
    writeNewsPage(openerOf(newAnsi), newOptions, out, AnsiIdentity{1, 4, static_cast<std::int64_t>(newAnsi.size()), 5},
                  &earlier);
    return result;
}

TEST(EarlierPageTest, APostTakesTheArticlesBelowItOnlyWhereTheyAreDrawnTheSame) {
    const PageOptions plain{}, ice{"", true};
    const struct {
        const char* what;
        std::string oldAnsi, newAnsi;
        bool carried;
        PageOptions before = {}, after = {};
        std::function<void(std::string&, AnsiIdentity&)> change = {};
    } cases[] = {
        {"a bulletin on top of coloured ones", kOldNews, bulletin("Third", "02-01-1996", "New.") + kOldNews, true},
        {"one that leaves the bold on", kOldNews, bulletin("Third", "02-01-1996", "\x1b[1mBold.") + kOldNews, true},
        {"one with iCE colours both times", kOldNews, bulletin("Third", "02-01-1996", "New.") + kOldNews, true, ice, ice},
        {"one that leaves a background the old ones draw in",
         kOldNews, bulletin("Third", "02-01-1996", "\x1b[44mOn blue.") + kOldNews, false},
        {"one that leaves blink on", kOldNews, bulletin("Third", "02-01-1996", "\x1b[5mBlink.") + kOldNews, false},
        {"one that ends in the middle of a line", kOldNews, bulletin("Third", "02-01-1996", "New.") + "x" + kOldNews, false},
        {"old bulletins that move the cursor up",
         bulletin("Second", "01-30-1996", "Up\x1b[2Ahere.") + kOldNews,
         bulletin("Third", "02-01-1996", "New.") + bulletin("Second", "01-30-1996", "Up\x1b[2Ahere.") + kOldNews, false},
        {"a repeat of the bulletin below it, the same day",
         kOldNews, bulletin("Second", "01-30-1996", "The second bulletin.") + kOldNews, false},
        {"another bulletin of the same day", kOldNews, bulletin("Other", "01-30-1996", "Another.") + kOldNews, true},
        {"old news that is not the news the page was drawn from", kOldNews,
         bulletin("Third", "02-01-1996", "New.") + kOldNews, false, {}, {},
         [](std::string&, AnsiIdentity& old) { old.modified += 1; }},
        {"a new news file whose bytes below differ", kOldNews,
         bulletin("Third", "02-01-1996", "New.") + kOldNews.substr(0, kOldNews.size() - 3) + "!\r\n", false},
        {"an earlier page that grew after it was written", kOldNews, bulletin("Third", "02-01-1996", "New.") + kOldNews,
         false, {}, {}, [](std::string& page, AnsiIdentity&) { page.insert(page.find("<article"), "<script></script>"); }},
        {"an earlier page drawn without iCE colours", kOldNews, bulletin("Third", "02-01-1996", "New.") + kOldNews, false,
         plain, ice},
        {"an earlier page without its record", kOldNews, bulletin("Third", "02-01-1996", "New.") + kOldNews, false, {}, {},
         [](std::string& page, AnsiIdentity&) { page = withoutStamp(page); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        auto result = redrawn(c.oldAnsi, c.newAnsi, c.before, c.after, c.change);
        EXPECT_EQ(result.carried, c.carried);
        EXPECT_EQ(withoutStamp(result.page), withoutStamp(drawn(c.newAnsi, c.after, std::nullopt)));
    }
}

// After many posts, each taking the articles of the page before: still what a whole drawing gives,
// and with a head kept above the bulletins.
TEST(EarlierPageTest, PostAfterPostThePageStaysTheOneDrawnWhole) {
    for (NewsTop top : {NewsTop::bulletins, NewsTop::head}) {
        PageOptions options;
        options.top = top;
        std::string head = top == NewsTop::head ? "\x1b[2J\x1b[1;44mThe Pit\x1b[0m\r\n\x1b[3A\r\n\r\n\r\n" : "";
        std::string ansi = head + kOldNews;
        AnsiIdentity identity{1, 1, static_cast<std::int64_t>(ansi.size()), 1};
        auto page = drawn(ansi, options, identity);
        int carried = 0;
        for (int n = 0; n < 5; ++n) {
            auto next = head + bulletin("Post " + std::to_string(n), "02-0" + std::to_string(n + 1) + "-1996", "Body.") +
                        ansi.substr(head.size());
            EarlierInMemory earlier(page, ansi, next, identity);
            std::string out;
            identity = {1, static_cast<std::uint64_t>(n + 2), static_cast<std::int64_t>(next.size()), 1};
            writeNewsPage(openerOf(next), options,
                          PageOut{[&](std::string_view text) { out += text; },
                                  [&](std::int64_t offset, std::int64_t length) {
                                      ++carried;
                                      out += page.substr(static_cast<std::size_t>(offset), static_cast<std::size_t>(length));
                                  }},
                          identity, &earlier);
            ASSERT_EQ(withoutStamp(out), withoutStamp(drawn(next, options, std::nullopt))) << n;
            page = out;
            ansi = next;
        }
        EXPECT_EQ(carried, 5);
    }
}

// On disk: only a page that no one but its owner (this user or root) may write lends its articles.
class EarlierPageFilesTest : public testing::MachineTest {
protected:
    // Writes the page of news.ans into `page`, the page `earlier` of old.ans before it; whether
    // it took the articles of that page.
    bool writePage(const std::string& page, const std::string& earlier) {
        testing::FaultyFileSystem disk;
        Files files(disk);
        PageFiles names{"NEWS.ANS", page, false, earlier.empty() ? "" : files.hostPath(earlier), files.hostPath("OLD.ANS")};
        writePageFile(files, names, {});
        return disk.calls(testing::Operation::copyRange) > 0;
    }
};

TEST_F(EarlierPageFilesTest, OnlyAPageOnlyItsOwnerMayWriteLendsItsArticles) {
    namespace fs = std::filesystem;
    testing::writeFile("NEWS.ANS", kOldNews);
    ASSERT_FALSE(writePage("EARLIER.HTM", ""));
    fs::rename("NEWS.ANS", "OLD.ANS");  // the same file: the page was drawn from it
    testing::writeFile("NEWS.ANS", bulletin("Third", "02-01-1996", "New.") + kOldNews);
    auto whole = withoutStamp(drawn(testing::readFile("NEWS.ANS"), {}, std::nullopt));
    fs::permissions("EARLIER.HTM", fs::perms(0644));
    EXPECT_TRUE(writePage("OWN.HTM", "EARLIER.HTM"));
    EXPECT_EQ(withoutStamp(testing::readFile("OWN.HTM")), whole);
    fs::permissions("EARLIER.HTM", fs::perms(0664));
    EXPECT_FALSE(writePage("SHARED.HTM", "EARLIER.HTM"));
    EXPECT_EQ(withoutStamp(testing::readFile("SHARED.HTM")), whole);
    fs::permissions("EARLIER.HTM", fs::perms(0644));
    if (systemFileSystem().userId() == 0) {
        ASSERT_EQ(::chown("EARLIER.HTM", 4321, 4321), 0);
        EXPECT_FALSE(writePage("OTHERS.HTM", "EARLIER.HTM"));
        EXPECT_EQ(withoutStamp(testing::readFile("OTHERS.HTM")), whole);
    }
}

// A post whose ANSI writer tells that it copied the old news unchanged takes the articles below
// without comparing the news files again, and only then: where a line end was rewritten, the
// copy ended early or the copy told of is of another file, the bytes decide, and the page is
// always the one a whole drawing gives.
TEST_F(EarlierPageFilesTest, TheAnsiWritersWordThatItsCopyIsUnchangedIsTakenOnlyForTheVeryFile) {
    namespace fs = std::filesystem;
    const std::string head = "\x1b[2J\x1b[1;44mThe Pit\x1b[0m\r\n\r\n";
    // compared: the old news is read to be compared with the new (where what follows the first
    // bulletin is as long in both).
    const struct {
        const char* what;
        std::string oldAnsi;
        bool unchanged, carried, compared;
        bool keepHead = false;
        bool toldOfAnother = false;
    } cases[] = {
        {"old news as Dezidu writes it", kOldNews, true, true, false},
        {"a head kept above the bulletins", head + kOldNews, true, true, false, true},
        {"a CR alone in an old bulletin, which the copy makes a line end",
         bulletin("Second", "01-30-1996", "Over\rwritten.") + kOldNews, false, false, false},
        {"no line end at the end, which the copy adds", kOldNews + "No end", false, false, false},
        {"an end-of-file mark, where the copy ends", kOldNews + "\x1a" "Hidden.\r\n", false, false, false},
        {"a copy told of another file with the same bytes, size and time", kOldNews, true, true, true, false, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        for (const char* name : {"NEWS.ANS", "OLD.ANS", "EARLIER.HTM", "PAGE.HTM", "OTHER.ANS", "OTHER.NEW"}) fs::remove(name);
        PageOptions options;
        options.top = c.keepHead ? NewsTop::head : NewsTop::bulletins;
        testing::writeFile("NEWS.ANS", c.oldAnsi);
        {
            Files files(systemFileSystem());
            writePageFile(files, {"NEWS.ANS", "EARLIER.HTM", false}, options);
        }
        fs::rename("NEWS.ANS", "OLD.ANS");  // the same file: the page was drawn from it
        // Others may write the old news: the bytes are then read to be compared, not mapped.
        fs::permissions("OLD.ANS", fs::perms(0666));
        // The new ANSI news, as a post writes it from the old.
        Settings settings{"=", "-", "12", "14", "11", "NEWS.TXT", c.toldOfAnother ? "OTHER.ANS" : "OLD.ANS"};
        settings.keepHead = c.keepHead;
        if (c.toldOfAnother) {  // its size and time those of the old news too
            testing::writeFile("OTHER.ANS", c.oldAnsi);
            fs::last_write_time("OTHER.ANS", fs::last_write_time("OLD.ANS"));
        }
        testing::writeFile("DEZIDU.TMP", "New.\r\n");
        OldNewsCopy told;
        NewsWriting writing;
        writing.bodyFile = "DEZIDU.TMP";
        writing.workFile = "NEWS.ANS";
        writing.copyTold = &told;
        ansiFormat().writeBulletin(machine.files, settings, headingFor("Third", {1996, 2, 1}), writing);
        EXPECT_EQ(told.unchanged, c.unchanged);
        if (c.toldOfAnother) {  // the news built are those of the old file all the same
            fs::rename("NEWS.ANS", "OTHER.NEW");
            settings.ansiPath = "OLD.ANS";
            writing.copyTold = nullptr;
            ansiFormat().writeBulletin(machine.files, settings, headingFor("Third", {1996, 2, 1}), writing);
        }
        auto whole = withoutStamp(drawn(testing::readFile("NEWS.ANS"), options, std::nullopt));

        testing::FaultyFileSystem disk;
        Files files(disk);
        PageFiles names{"NEWS.ANS", "PAGE.HTM", false, files.hostPath("EARLIER.HTM"), files.hostPath("OLD.ANS"), &told};
        writePageFile(files, names, options);
        EXPECT_EQ(disk.calls(testing::Operation::copyRange) > 0, c.carried);
        EXPECT_EQ(withoutStamp(testing::readFile("PAGE.HTM")), whole);
        EXPECT_EQ(disk.bytesReadFrom("OLD.ANS") > 0, c.compared);
    }
}

// A page of many MiB takes the earlier articles in steps, each sent on to the disk beside the
// copying of the next (on a thread of its own on the system's file system): still the page a
// whole drawing gives.
TEST_F(EarlierPageFilesTest, ALargePageIsCopiedAndSentOnToTheDiskInStepsBesideEachOther) {
    namespace fs = std::filesystem;
    std::string old;
    for (int n = 0; old.size() < (12u << 20); ++n)
        old += bulletin("Bulletin " + std::to_string(n), "01-30-1996", std::string(800, 'x'));
    testing::writeFile("NEWS.ANS", old);
    Files files(systemFileSystem());
    writePageFile(files, {"NEWS.ANS", "EARLIER.HTM", false}, {});
    fs::rename("NEWS.ANS", "OLD.ANS");
    testing::writeFile("NEWS.ANS", bulletin("Third", "02-01-1996", "New.") + old);
    writePageFile(files, {"NEWS.ANS", "PAGE.HTM", true, files.hostPath("EARLIER.HTM"), files.hostPath("OLD.ANS")}, {});
    ASSERT_GT(fs::file_size("PAGE.HTM"), 8u << 20);
    EXPECT_TRUE(withoutStamp(testing::readFile("PAGE.HTM")) == withoutStamp(drawn(testing::readFile("NEWS.ANS"), {}, std::nullopt)));
}

}  // namespace
}  // namespace dezidu

namespace dezidu {
namespace {

// A failure at any call of the file layer while the page takes the articles of the page before:
// the page fails, or it is the page drawn whole; never a page of anything else.
TEST_F(EarlierPageFilesTest, AFailureAtAnyCallFailsThePageOrLeavesItWhole) {
    namespace fs = std::filesystem;
    testing::writeFile("NEWS.ANS", kOldNews);
    ASSERT_FALSE(writePage("EARLIER.HTM", ""));
    fs::rename("NEWS.ANS", "OLD.ANS");
    testing::writeFile("NEWS.ANS", bulletin("Third", "02-01-1996", "New.") + kOldNews);
    auto whole = withoutStamp(drawn(testing::readFile("NEWS.ANS"), {}, std::nullopt));
    auto names = [](Files& files) {
        return PageFiles{"NEWS.ANS", "PAGE.HTM", true, files.hostPath("EARLIER.HTM"), files.hostPath("OLD.ANS")};
    };
    testing::FaultyFileSystem dry;
    {
        Files files(dry);
        writePageFile(files, names(files), {});
    }
    ASSERT_GT(dry.calls(testing::Operation::copyRange), 0);
    int failed = 0;
    for (auto op : testing::kEveryOperation) {
        for (int nth = 1; nth <= dry.calls(op); ++nth) {
            SCOPED_TRACE(std::string(testing::operationName(op)) + " " + std::to_string(nth));
            fs::remove("PAGE.HTM");
            testing::FaultyFileSystem disk;
            disk.failAt(op, nth, EIO);
            Files files(disk);
            try {
                writePageFile(files, names(files), {});
                EXPECT_EQ(withoutStamp(testing::readFile("PAGE.HTM")), whole);
            } catch (const PlatformError&) {
                ++failed;
            }
        }
    }
    EXPECT_GT(failed, 0);
}

}  // namespace
}  // namespace dezidu
