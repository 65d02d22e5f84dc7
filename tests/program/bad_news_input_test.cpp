// Odd previous news files and odd settings, through a whole publication: the earlier content is
// kept as it stands, odd settings are used as the rules say, and a path that no file can have
// is refused before anything is written.
#include <gtest/gtest.h>

#include <filesystem>
#include <set>

#include "publish/expected_news.hpp"
#include "shell/run.hpp"
#include "support/refused_path.hpp"
#include "support/test_machine.hpp"
#include "support/settings_text.hpp"

namespace dezidu::testing {
namespace {

namespace fs = std::filesystem;

constexpr const char* kPublish = "x<Down><Enter>Meeting<Enter>Hello<Enter>World<F2>";
const std::string kSettings = settingsBytes();
// The new bulletin on top of each file, before the earlier content.
const std::string kAsciiBulletin = kEqualsDashes +
                                   "\r\n\r\nSubject : Meeting\r\nDate    : 03-07-1994\r\n\r\nHello\r\nWorld \r\n"
                                   "\r\nPosted with Dezidu\r\n";
const std::string kAnsiHeader = "\r\n\r\n\x1b[1;37mSubject : \x1b[1;32mMeeting\r\n\x1b[1;37mDate    : \x1b[1;32m03-07-1994\r\n\r\n";
const std::string kAnsiBody = "Hello\r\nWorld \r\n\r\n\x1b[1;33mPosted with Dezidu\r\n";
const std::string kAnsiBulletin = kColouredEqualsDashes + kAnsiHeader + "\x1b[1;36m" + kAnsiBody;

class BadNewsInputTest : public MachineTest {
protected:
    void SetUp() override {
        installScreenImages();
        terminal.setToday({1994, 3, 7});
    }

    ProgramEnd publish(const std::string& settings) {
        writeFile("dezidu.cfg", settings);
        terminal.type(kPublish);
        return runProgram(machine);
    }
};

TEST_F(BadNewsInputTest, OddPreviousNewsFilesAreKeptUnderTheNewBulletin) {
    const std::string longLine(1u << 20, 'L');
    const struct {
        const char* name;
        std::string previous;
        std::string kept;  // what follows the new bulletin
    } cases[] = {
        // An existing empty file is not created again, so no empty line comes after the footer.
        {"zero bytes", "", ""},
        {"one end-of-file mark", "\x1a", ""},
        {"no line end at all", "Old news without a line end", "Old news without a line end\r\n"},
        {"one line of a mebibyte", longLine + "\r\n", longLine + "\r\n"},
        {"a mebibyte line without its line end", "first\r\n" + longLine, "first\r\n" + longLine + "\r\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        writeFile("news.txt", c.previous);
        writeFile("news.ans", c.previous);
        Platform fresh(terminal);
        writeFile("dezidu.cfg", kSettings);
        terminal.type(kPublish);
        auto end = runProgram(fresh);
        EXPECT_EQ(end.exitStatus, 0) << end.errorLine;
        EXPECT_EQ(readFile("news.txt"), kAsciiBulletin + c.kept);
        EXPECT_EQ(readFile("news.ans"), kAnsiBulletin + c.kept);
    }
}

TEST_F(BadNewsInputTest, OddSettingsAreUsedAsTheyStand) {
    writeFile("news.txt", "");
    writeFile("news.ans", "");
    // A colour outside the table's sixteen entries selects none, as an empty one does; bytes 0
    // and 255 are dividers like any other.
    auto end = publish(std::string("\0\r\n\xff\r\n99\r\n14\r\n99\r\nNEWS.TXT\r\nNEWS.ANS\r\n", 38));
    EXPECT_EQ(end.exitStatus, 0) << end.errorLine;
    std::string plainDivider = repeated(std::string("\0\xff", 2), 39) + std::string(1, '\0');
    std::string colouredDivider = repeated(std::string("\0\x1b[1;33m\xff", 9), 39) + std::string(1, '\0');
    EXPECT_EQ(readFile("news.txt"), plainDivider + kAsciiBulletin.substr(kEqualsDashes.size()));
    EXPECT_EQ(readFile("news.ans"), colouredDivider + kAnsiHeader + kAnsiBody);
}

TEST_F(BadNewsInputTest, APathWithAControlCharacterIsRefusedBeforeAnythingIsWritten) {
    // A NUL would cut the name short at the system and another file would be written: here
    // "NEWS", which exists. A line end or an escape is no part of a file name either.
    writeFile("NEWS", "not a news file\r\n");
    writeFile("news.ans", "old coloured news\r\n");
    const struct {
        const char* name;
        std::string path;
    } cases[] = {
        {"a NUL", std::string("NEWS\0.TXT", 9)},
        {"a line end left by an unclosed quote", "NEWS.TXT\r\n"},
        {"an escape", "NEWS\x1b[2J.TXT"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        writeFile("dezidu.cfg", "=\r\n-\r\n12\r\n14\r\n11\r\n\"" + c.path + "\"\r\nNEWS.ANS\r\n");
        auto shown = refusalOnCompose();
        EXPECT_NE(shown.box.find("ERROR 64: BAD FILE NAME"), std::string::npos) << shown.box;
        EXPECT_EQ(shown.reason.rfind("bad file name", 0), 0u) << shown.reason;
        EXPECT_EQ(readFile("NEWS"), "not a news file\r\n");
        EXPECT_EQ(readFile("news.ans"), "old coloured news\r\n");
        std::set<std::string> names;
        for (const auto& entry : fs::directory_iterator(".")) names.insert(entry.path().filename().string());
        // Refused before the subject prompt: no file of a strange name was made, and no body.
        EXPECT_EQ(names, (std::set<std::string>{"data1.dat", "data2.dat", "dezidu.cfg", "NEWS", "news.ans"}));
    }
}

}  // namespace
}  // namespace dezidu::testing
