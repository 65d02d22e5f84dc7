// head = keep: the text above the first bulletin of each news file stays at its top, byte for
// byte, through posts, removes and trims, and new bulletins go right below it.
#include <gtest/gtest.h>

#include "publish/readers/bulletin_index.hpp"
#include "shell/command_runs.hpp"
#include "support/heap_use.hpp"

namespace dezidu::testing {
namespace {

const std::string kSettings = "=\r\n-\r\n12\r\n14\r\n11\r\nNEWS.TXT\r\nNEWS.ANS\r\n";
const std::string kPlainHead = "   THE BOARD\r\n   Be nice to the other callers.\r\n\r\n";
const std::string kAnsiHead = "\x1b[1;36m   THE BOARD\r\n\x1b[0;37m   Be nice to the other callers.\n\r\n";

class NewsHeadTest : public CommandTest {
protected:
    void SetUp() override {
        CommandTest::SetUp();
        writeFile("NEWS.TXT", kPlainHead);
        writeFile("NEWS.ANS", kAnsiHead);
    }

    void post(const std::string& subject) {
        auto result = run({"post", "-s", subject}, subject + " today.\n");
        ASSERT_EQ(result.status, 0) << result.err;
    }

    // The subjects of the bulletins right below the head of each file, newest first.
    static std::vector<std::string> subjectsBelow(const std::string& head, const std::string& file) {
        EXPECT_EQ(file.substr(0, head.size()), head);
        auto index = indexBulletins(file, NewsTop::head);
        EXPECT_EQ(index.headLength, head.size());
        std::vector<std::string> subjects;
        for (const auto& b : index.bulletins) subjects.push_back(b.subject);
        return subjects;
    }
    void expectBelowTheHeads(const std::vector<std::string>& subjects) {
        EXPECT_EQ(subjectsBelow(kPlainHead, readFile("NEWS.TXT")), subjects);
        EXPECT_EQ(subjectsBelow(kAnsiHead, readFile("NEWS.ANS")), subjects);
    }
};

TEST_F(NewsHeadTest, TheHeadStaysThroughPostsRemovesAndTrims) {
    writeFile("dezidu.cfg", kSettings + "head = keep\r\n");
    for (const char* subject : {"One", "Two", "Three", "Four"}) post(subject);
    expectBelowTheHeads({"Four", "Three", "Two", "One"});
    // The first bulletin's block is the one a dry run gives, right after the head.
    auto preview = run({"post", "--dry-run", "-s", "Four"}, "Four today.\n").out;
    EXPECT_EQ(readFile("NEWS.ANS").substr(kAnsiHead.size(), preview.size()), preview);
    EXPECT_EQ(run({"list"}).out, "  1  1997-02-01  Four\n  2  1997-02-01  Three\n  3  1997-02-01  Two\n"
                                 "  4  1997-02-01  One\n");

    ASSERT_EQ(run({"remove", "2"}).status, 0);
    expectBelowTheHeads({"Four", "Two", "One"});
    ASSERT_EQ(run({"trim", "--keep", "1"}).status, 0);
    expectBelowTheHeads({"Four"});
    ASSERT_EQ(run({"remove", "1"}).status, 0);
    EXPECT_EQ(readFile("NEWS.TXT"), kPlainHead);
    EXPECT_EQ(readFile("NEWS.ANS"), kAnsiHead);
    post("Five");
    expectBelowTheHeads({"Five"});
    EXPECT_EQ(readFile("NEWS.TXT"), kPlainHead + run({"post", "--dry-run", "--plain", "-s", "Five"}, "Five today.\n").out);

    auto checked = run({"check"});
    EXPECT_EQ(checked.status, 0) << checked.out;
    EXPECT_NE(checked.out.find("nothing found (1 bulletin"), std::string::npos) << checked.out;
}

TEST_F(NewsHeadTest, AHeadWithoutALineEndGetsOneAboveTheFirstBulletin) {
    writeFile("dezidu.cfg", kSettings + "head = keep\r\n");
    writeFile("NEWS.TXT", "LOGO");
    writeFile("NEWS.ANS", "\x1b[1mLOGO");
    post("One");
    EXPECT_EQ(subjectsBelow("LOGO\r\n", readFile("NEWS.TXT")), std::vector<std::string>{"One"});
    EXPECT_EQ(subjectsBelow("\x1b[1mLOGO\r\n", readFile("NEWS.ANS")), std::vector<std::string>{"One"});
}

TEST_F(NewsHeadTest, WithoutTheSettingANewBulletinGoesOnTopOfEverything) {
    writeFile("dezidu.cfg", kSettings);
    post("One");
    auto plain = readFile("NEWS.TXT");
    auto index = indexBulletins(plain);
    ASSERT_EQ(index.bulletins.size(), 1u);
    EXPECT_EQ(index.bulletins[0].offset, 0u);
    EXPECT_EQ(plain.substr(index.restOffset), kPlainHead);
    EXPECT_EQ(readFile("NEWS.ANS").substr(indexBulletins(readFile("NEWS.ANS")).restOffset), kAnsiHead);
}

// The head is found from the lines above the first bulletin alone: a post below the head of many
// megabytes of news holds no more of them in memory than one without a head.
TEST_F(NewsHeadTest, APostBelowTheHeadOfLargeNewsHoldsLittle) {
    writeFile("dezidu.cfg", kSettings + "head = keep\r\n");
    post("One");
    auto plain = readFile("NEWS.TXT"), coloured = readFile("NEWS.ANS");
    std::string old(16u << 20, 'x');
    for (std::size_t at = 70; at < old.size(); at += 72) old.replace(at, 2, "\r\n");
    old += "\r\n";
    writeFile("NEWS.TXT", plain + old);
    writeFile("NEWS.ANS", coloured + old);
    std::size_t before = heapInUse();
    resetHeapPeak();
    post("Two");
    EXPECT_LT(heapPeak() - before, 4u << 20);
    expectBelowTheHeads({"Two", "One"});
    EXPECT_TRUE(readFile("NEWS.ANS").ends_with(old));
}

}  // namespace
}  // namespace dezidu::testing
