// dezidu edit: a bulletin written again in both news files, every other byte of them kept; on top
// with --redate; nothing written when the editor fails or nothing changed.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include "publish/published_news.hpp"
#include "publish/readers/bulletin_index.hpp"
#include "shell/command_runs.hpp"
#include "support/heap_use.hpp"

namespace dezidu::testing {
namespace {

namespace fs = std::filesystem;

// Below the bulletins: news written by hand, a byte 26 and a record after it. Every byte stays.
const std::string kTail = "Old news by hand.\r\n\x1aSAUCE00 record\r\n";

class EditCommandTest : public CommandTest {
protected:
    void SetUp() override {
        CommandTest::SetUp();
        today = {1997, 2, 1};
        // Ten bulletins under the three settings of the years, newest first in the files, each
        // ending in the blank the editor starts a text with.
        writeFile("NEWS.TXT", kTail);
        writeFile("NEWS.ANS", kTail);
        for (int i = 1; i <= 10; ++i) {
            auto settings = settingsOfYear(1990 + i);
            publishOne({settings, "Bulletin " + std::to_string(i), {"Line one of " + std::to_string(i) + ".", "", "End. "},
                        {1996, 1, i}});
        }
        saveSettings(threeBulletins().back().settings);
        plain = readFile("NEWS.TXT");
        coloured = readFile("NEWS.ANS");
    }

    static void saveSettings(const Settings& settings) {
        Files files(systemFileSystem());
        dezidu::saveSettings(files, settings);
    }

    // The block of bulletin `number` (from 1) in `file`, and what stands before and after it.
    struct Parts {
        std::string before, block, after;
    };
    static Parts partsOf(const std::string& file, int number) {
        auto b = indexBulletins(file).bulletins.at(static_cast<std::size_t>(number) - 1);
        return {file.substr(0, b.offset), file.substr(b.offset, b.length), file.substr(b.offset + b.length)};
    }

    // An editor that writes down what it was given into `seen` and then runs `then` on its file.
    std::string editor(const std::string& then, int status = 0) {
        auto path = folder.path() / "editor.sh";
        writeFile(path, "#!/bin/sh\ncp \"$1\" '" + (folder.path() / "seen").string() + "'\n" + then + "\nexit " +
                            std::to_string(status) + "\n");
        fs::permissions(path, fs::perms::owner_all);
        return path.string();
    }

    void expectUnchanged() {
        EXPECT_EQ(readFile("NEWS.TXT"), plain);
        EXPECT_EQ(readFile("NEWS.ANS"), coloured);
    }

    std::string plain, coloured;
};

TEST_F(EditCommandTest, AnEditInTheMiddleKeepsEveryOtherByteOfBothFiles) {
    const std::string body = "A new body for the fifth,\nwith two lines.\n";
    auto plainPreview = run({"edit", "5", "-s", "Changed", "--dry-run", "--plain", "-"}, body);
    auto colouredPreview = run({"edit", "5", "--dry-run", "-", "-s", "Changed"}, body);
    ASSERT_EQ(plainPreview.status, 0) << plainPreview.err;
    ASSERT_EQ(colouredPreview.status, 0) << colouredPreview.err;
    expectUnchanged();

    auto result = run({"edit", "5", "-s", "Changed", "-"}, body);
    ASSERT_EQ(result.status, 0) << result.err;
    EXPECT_EQ(result.out + result.err, "");
    for (auto [now, old, preview] : {std::tuple{readFile("NEWS.TXT"), plain, plainPreview.out},
                                     std::tuple{readFile("NEWS.ANS"), coloured, colouredPreview.out}}) {
        auto was = partsOf(old, 5), is = partsOf(now, 5);
        EXPECT_EQ(is.before, was.before);
        EXPECT_EQ(is.after, was.after);
        EXPECT_EQ(is.block, preview);
        EXPECT_NE(is.block, was.block);
    }
    // Typographic characters get their stand-ins, as in a post, and the line says so.
    auto dashed = run({"edit", "5", "-"}, "A dash \xE2\x80\x94 here.\n");
    ASSERT_EQ(dashed.status, 0) << dashed.err;
    EXPECT_EQ(dashed.err, "dezidu: edit: 1 typographic character was replaced by a plain stand-in\n");
    EXPECT_EQ(run({"edit", "5", "-"}, body).status, 0);
    // In its place with its date, the body as post writes it.
    EXPECT_EQ(linesOf(run({"list"}).out)[4], "  5  1996-01-06  Changed");
    EXPECT_NE(partsOf(readFile("NEWS.TXT"), 5).block.find("\r\n\r\nA new body for the fifth,\r\nwith two lines. \r\n\r\n"),
              std::string::npos);
    EXPECT_EQ(folderContents(), (std::set<std::string>{"dezidu.cfg", "NEWS.TXT", "NEWS.ANS", "tmp"}));
    EXPECT_TRUE(temporariesLeft().empty());
}

TEST_F(EditCommandTest, RedateMovesItToTheTopWithTodaysDate) {
    environment["EDITOR"] = editor("");  // changes nothing: --redate alone is the change
    auto result = run({"edit", "7", "--redate"});
    ASSERT_EQ(result.status, 0) << result.err;
    auto listed = linesOf(run({"list"}).out);
    ASSERT_EQ(listed.size(), 10u);
    EXPECT_EQ(listed[0], "  1  1997-02-01  Bulletin 4");  // the seventh from the top was the fourth posted
    EXPECT_EQ(listed[1], "  2  1996-01-10  Bulletin 10");
    EXPECT_EQ(listed[7], "  8  1996-01-03  Bulletin 3");
    for (auto [now, old] : {std::pair{readFile("NEWS.TXT"), plain}, std::pair{readFile("NEWS.ANS"), coloured}}) {
        auto was = partsOf(old, 7), top = partsOf(now, 1);
        EXPECT_EQ(top.before, "");
        EXPECT_EQ(top.after, was.before + was.after);
    }
    // Its body as it was: the editor was given it as typed, and nothing of it changed.
    EXPECT_EQ(readFile(folder.path() / "seen"), "Line one of 4.\n\nEnd.\n");
    EXPECT_EQ(partsOf(readFile("NEWS.TXT"), 1).block.substr(partsOf(readFile("NEWS.TXT"), 1).block.find("\r\n\r\nLine")),
              partsOf(plain, 7).block.substr(partsOf(plain, 7).block.find("\r\n\r\nLine")));
}

TEST_F(EditCommandTest, WithAHeadRedateGoesRightBelowIt) {
    writeFile("dezidu.cfg", readFile("dezidu.cfg") + "head = keep\r\n");
    writeFile("NEWS.TXT", "LOGO\r\n" + plain);
    writeFile("NEWS.ANS", "\x1b[1mLOGO\r\n" + coloured);
    ASSERT_EQ(run({"edit", "3", "--redate", "-"}, "Moved.\n").status, 0);
    EXPECT_EQ(readFile("NEWS.TXT").rfind("LOGO\r\n", 0), 0u);
    EXPECT_EQ(indexBulletins(readFile("NEWS.TXT"), NewsTop::head).headLength, 6u);
    EXPECT_EQ(readFile("NEWS.ANS").rfind("\x1b[1mLOGO\r\n", 0), 0u);
    EXPECT_EQ(indexBulletins(readFile("NEWS.ANS"), NewsTop::head).headLength, 10u);
    EXPECT_EQ(linesOf(run({"list"}).out)[0], "  1  1997-02-01  Bulletin 8");
}

TEST_F(EditCommandTest, AFailingEditorOrNothingChangedWritesNothing) {
    const struct {
        const char* what;
        std::string then;
        int status;
        int exitStatus;
        std::string said;
        bool kept;
    } cases[] = {
        {"the editor fails", "", 1, 1, "dezidu: edit: the editor (EDITOR) ended with status 1; nothing was changed", false},
        {"the editor fails after a change", "echo more >> \"$1\"", 3, 1,
         "dezidu: edit: the editor (EDITOR) ended with status 3; nothing was changed, the text is kept in ", true},
        {"nothing changed", "", 0, 0, "Bulletin 2 is unchanged; nothing was written.", false},
        {"a character without a PC byte", "printf '\\360\\237\\230\\200 5\\n' > \"$1\"", 0, 1, "U+1F600", true},
        {"nothing left", ": > \"$1\"", 0, 2, "is empty", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        auto path = editor(c.then, c.status);
        environment["EDITOR"] = path;
        auto result = run({"edit", "2"});
        EXPECT_EQ(result.status, c.exitStatus);
        auto said = c.exitStatus == 0 ? result.out : linesOf(result.err).at(0);
        auto expected = c.said;
        if (auto at = expected.find("EDITOR"); at != std::string::npos) expected.replace(at, 6, path);
        EXPECT_NE(said.find(expected), std::string::npos) << said;
        EXPECT_EQ(temporariesLeft().size(), c.kept ? 1u : 0u);
        for (const auto& left : temporariesLeft()) fs::remove_all(temporaries_ / left);
        expectUnchanged();
    }
    // The same body from a file, the same subject: nothing to write either.
    writeFile("same.txt", "Line one of 9.\n\nEnd.\n");
    auto same = run({"edit", "2", "same.txt", "-s", "Bulletin 9"});
    EXPECT_EQ(same.status, 0) << same.err;
    EXPECT_EQ(same.out, "Bulletin 2 is unchanged; nothing was written.\n");
    expectUnchanged();
}

TEST_F(EditCommandTest, ABulletinThatIsNotThereOrFilesOutOfStepChangeNothing) {
    auto missing = run({"edit", "11", "-"}, "x\n");
    EXPECT_EQ(missing.status, 1);
    EXPECT_EQ(missing.err, "dezidu: edit: there is no bulletin 11: the news files hold 10; nothing was changed\n");
    EXPECT_EQ(run({"edit", "0", "-"}, "x\n").status, 2);
    EXPECT_EQ(run({"edit", "-"}, "x\n").status, 2);
    auto parts = partsOf(coloured, 4);
    writeFile("NEWS.ANS", parts.before + parts.after);
    auto outOfStep = run({"edit", "6", "-"}, "x\n");
    EXPECT_EQ(outOfStep.status, 1);
    EXPECT_NE(outOfStep.err.find("the news files disagree at NEWS.TXT:33, NEWS.ANS:33: bulletin 4 ("), std::string::npos)
        << outOfStep.err;
    EXPECT_EQ(readFile("NEWS.TXT"), plain);
    // Above where they part, a bulletin can be edited.
    EXPECT_EQ(run({"edit", "2", "-"}, "x\n").status, 0);
}

// A bulletin posted with pipe codes and PC characters comes back to the editor in UTF-8 with its
// codes, and the same text gives the same bulletin.
TEST_F(EditCommandTest, TheEditorGetsUtf8AndTheCodesOfTheColours) {
    ASSERT_EQ(run({"post", "-s", "Colours", "--codes", "-"}, "Caf\xC3\xA9 |12red|17 |14on blue\n|07grey \xE2\x96\x91\n").status, 0);
    plain = readFile("NEWS.TXT");
    coloured = readFile("NEWS.ANS");
    environment["EDITOR"] = editor("");
    EXPECT_EQ(run({"edit", "1"}).out, "Bulletin 1 is unchanged; nothing was written.\n");
    EXPECT_EQ(readFile(folder.path() / "seen"), "Caf\xC3\xA9 |12red|17 |14on blue\n|07grey \xE2\x96\x91\n");
    expectUnchanged();
    // Changed, the codes are colours again without --codes.
    environment["EDITOR"] = editor("sed -i 's/grey/light grey/' \"$1\"");
    ASSERT_EQ(run({"edit", "1"}).status, 0);
    EXPECT_NE(readFile("NEWS.ANS").find("\x1b[0;37m\x1b[44mlight grey \xB0 \r\n"), std::string::npos);
    EXPECT_NE(readFile("NEWS.TXT").find("\r\nlight grey \xB0 \r\n"), std::string::npos);
}

TEST_F(EditCommandTest, TheLastDayStaysThroughEditsOfItAndOfOthers) {
    ASSERT_EQ(run({"post", "-s", "Expiring", "--days", "3", "-"}, "Soon gone.\n").status, 0);
    ASSERT_EQ(run({"edit", "4", "-"}, "Another one changed.\n").status, 0);
    ASSERT_EQ(run({"edit", "1", "-s", "Expiring soon", "-"}, "Soon gone, changed.\n").status, 0);
    ASSERT_EQ(run({"edit", "1", "--redate", "-"}, "Soon gone, changed again.\n").status, 0);
    EXPECT_EQ(linesOf(run({"list"}).out)[0], "  1  1997-02-01  Expiring soon  (expires 1997-02-03)");
    EXPECT_EQ(linesOf(readFile("dezidu.exp")).size(), 2u) << readFile("dezidu.exp");
    today = {1997, 2, 4};
    EXPECT_EQ(run({"trim", "--expired"}).out, "Removed 1  1997-02-01  Expiring soon\n");
}

// An edit of a bulletin on top of many megabytes of old news holds the bulletin, not the files.
TEST_F(EditCommandTest, AnEditOfLargeNewsHoldsLittle) {
    std::string old;
    for (int line = 0; old.size() < (16u << 20); ++line) old += "Old news line " + std::to_string(line) + "\r\n";
    writeFile("NEWS.TXT", plain + old);
    writeFile("NEWS.ANS", coloured + old);
    for (auto options : {std::vector<std::string>{}, {"--redate"}}) {
        auto arguments = std::vector<std::string>{"edit", "3", "-s", "Edited"};
        arguments.insert(arguments.end(), options.begin(), options.end());
        arguments.push_back("-");
        std::size_t before = heapInUse();
        resetHeapPeak();
        auto result = run(arguments, "A short body.\n");
        EXPECT_LT(heapPeak() - before, 4u << 20);
        ASSERT_EQ(result.status, 0) << result.err;
        EXPECT_TRUE(readFile("NEWS.ANS").ends_with(coloured.substr(coloured.size() - 40) + old));
    }
    EXPECT_EQ(linesOf(run({"list"}).out)[0], "  1  1997-02-01  Edited");
}

}  // namespace
}  // namespace dezidu::testing
