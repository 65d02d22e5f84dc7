// `dezidu check` as the command line runs it, on real files: clean files, each fault with its line,
// JSON, failures to read and usage errors, with their exit statuses.
#include "shell/command_line.hpp"

#include <gtest/gtest.h>

#include <sstream>

#include "platform/files/file_system.hpp"
#include "publish/published_news.hpp"
#include "support/test_machine.hpp"
#include "support/settings_text.hpp"

namespace dezidu::testing {
namespace {

// Runs the check command in process and compares its exit status, standard output and standard
// error with the text expected. A test first puts a settings file and news files in place, mostly
// with publishThreeBulletins, then changes some bytes and calls check(), which returns what the
// run left in its streams. The status is 0 when nothing is found, 1 for findings or a file that
// cannot be read, and 2 for a usage error. Line numbers in the expected text rest on the layout of
// the published bulletins, so a change to that layout moves them.
struct Outcome {
    int status;
    std::string out, err;
};

class CheckCommandTest : public MachineTest {
protected:
    // `dezidu check WORDS...` as main() runs it.
    Outcome check(std::vector<std::string> words = {}) {
        // The command's name goes first and no program name goes before it. The words are a copy,
        // so the caller's list, such as a row of a case table, stays as it was.
        words.insert(words.begin(), "check");
        std::istringstream in;
        std::ostringstream out, err;
        // Standard input is an empty stream. The two output streams are separate, so a test can
        // tell findings from failures.
        CommandContext context{systemFileSystem(), in, out, err};
        int status = runCommandLine(words, context);
        return {status, out.str(), err.str()};
    }
};

TEST_F(CheckCommandTest, CleanFilesExitZeroAndSaySo) {
    publishThreeBulletins(machine.files);
    auto outcome = check();
    EXPECT_EQ(outcome.status, 0);
    EXPECT_EQ(outcome.out, "NEWS.TXT, NEWS.ANS: nothing found (3 bulletins)\n");
    EXPECT_EQ(outcome.err, "");
}

// The named settings after the seventh line: a line that cannot be read is a finding of check.
TEST_F(CheckCommandTest, ASettingsLineThatCannotBeReadIsAFinding) {
    publishThreeBulletins(machine.files);
    auto good = readFile("dezidu.cfg");
    writeFile("dezidu.cfg", good + "html = news.html\r\n# a comment\r\nice = blinking\r\n");
    auto outcome = check();
    EXPECT_EQ(outcome.status, 1);
    EXPECT_EQ(outcome.out,
              "dezidu.cfg:10: ice takes on or off, not \"blinking\"\n"
              "NEWS.TXT, NEWS.ANS: 1 finding\n");
    // The JSON names the file by its role, "settings", not as dezidu.cfg, and escapes the quotes
    // around the refused word.
    auto json = check({"--json"});
    EXPECT_EQ(json.status, 1);
    EXPECT_NE(json.out.find("\"findings\": [\n    {\"file\": \"settings\", \"line\": 10, \"kind\": \"setting\", "
                            "\"message\": \"ice takes on or off, not \\\"blinking\\\"\"}\n  ]"),
              std::string::npos)
        << json.out;

    // With only the ice line mended the status is 0, so neither the html line nor the comment was
    // part of the finding.
    writeFile("dezidu.cfg", good + "html = news.html\r\n# a comment\r\nice = on\r\n");
    EXPECT_EQ(check().status, 0);
}

TEST_F(CheckCommandTest, EveryFaultIsReportedWithItsFileAndLine) {
    publishThreeBulletins(machine.files);
    std::string plain = readFile("NEWS.TXT"), ansi = readFile("NEWS.ANS");
    // One line gets two faults. The expected text has the control byte before the sequence,
    // although the sequence comes first in the line.
    plain.replace(plain.find("We are online."), 14, "\x1b[1mWe are online.\x07");           // line 24
    plain.resize(plain.size() - 2);                                                          // line 31
    // The first match in the file is the subject line of bulletin 2. The plain file keeps the old
    // subject, which makes the two differ.
    ansi.replace(ansi.find("New modem"), 9, "New modems");                                   // line 13
    ansi.replace(ansi.find("01-30-1996"), 10, "01-31-1996");                                 // line 4
    // Eighty block characters fill the row exactly, the smallest length at which the line reaches
    // column 80.
    ansi.replace(ansi.find("Old news: the board opens."), 26, std::string(80, '\xDB'));      // line 31
    // A replacement of length 0 inserts the sequence before the text and removes nothing.
    ansi.replace(ansi.find("A 28.8k"), 0, "\x1b[=7h");                                       // line 16
    ansi += "\x1aSAUCE00";                                                                   // line 32
    writeFile("NEWS.TXT", plain);
    writeFile("NEWS.ANS", ansi);
    auto outcome = check();
    EXPECT_EQ(outcome.status, 1);
    // The order is part of the test: differences between the files come first, then the plain
    // file's findings, then the ANSI file's, by line within each group. That is 2 + 3 + 3 = 8.
    EXPECT_EQ(outcome.out,
              "NEWS.TXT:4, NEWS.ANS:4: bulletin 1 is dated 01-30-1996 in the plain file and 01-31-1996 in the ANSI file\n"
              "NEWS.TXT:13, NEWS.ANS:13: bulletin 2 has the subject \"New modem\" in the plain file and \"New modems\" "
              "in the ANSI file\n"
              "NEWS.TXT:24: control bytes that callers' terminals act on: 0x07\n"
              "NEWS.TXT:24: the ANSI sequence ESC[1m in the plain file: callers without ANSI see it as text\n"
              "NEWS.TXT:31: the last line has no line end\n"
              "NEWS.ANS:16: the sequence ESC[=7h is not one that callers' terminals share; the viewer skips it\n"
              "NEWS.ANS:31: the line reaches column 80, so callers' terminals wrap it there (a line of exactly 80 "
              "columns shows an extra empty row)\n"
              "NEWS.ANS:32: a byte 26 (end of file) with 7 more bytes after it: callers see none of them, and "
              "publishing drops them\n"
              "NEWS.TXT, NEWS.ANS: 8 findings\n");
    EXPECT_EQ(outcome.err, "");
}

TEST_F(CheckCommandTest, JsonGivesTheSameFindingsForScripts) {
    publishThreeBulletins(machine.files);
    std::string ansi = readFile("NEWS.ANS");
    // Quotes inside the subject must be escaped in the JSON, as must the quotes the message puts
    // around it.
    ansi.replace(ansi.find("Board opens"), 11, "Board \"opens\"");
    writeFile("NEWS.ANS", ansi + "end");
    auto outcome = check({"--json"});
    EXPECT_EQ(outcome.status, 1);
    EXPECT_EQ(outcome.out,
              "{\n"
              "  \"plain\": \"NEWS.TXT\",\n"
              "  \"ansi\": \"NEWS.ANS\",\n"
              "  \"bulletins\": {\"plain\": 3, \"ansi\": 3},\n"
              "  \"findings\": [\n"
              "    {\"file\": \"both\", \"line\": 21, \"ansiLine\": 21, \"kind\": \"bulletin-subject\", \"message\": "
              "\"bulletin 3 has the subject \\\"Board opens\\\" in the plain file and \\\"Board \\\"opens\\\"\\\" in the "
              "ANSI file\"},\n"
              "    {\"file\": \"ansi\", \"line\": 32, \"kind\": \"no-line-end\", \"message\": \"the last line has no line "
              "end\"}\n"
              "  ]\n"
              "}\n");
    // Publishing again replaces the damaged files: the count expected is still 3, not 6. With no
    // findings the list is written as [] on one line.
    publishThreeBulletins(machine.files);
    EXPECT_EQ(check({"--json"}).out,
              "{\n  \"plain\": \"NEWS.TXT\",\n  \"ansi\": \"NEWS.ANS\",\n  \"bulletins\": {\"plain\": 3, \"ansi\": 3},\n"
              "  \"findings\": []\n}\n");
}

TEST_F(CheckCommandTest, SubjectsAreShownInUtf8) {
    auto bulletin = threeBulletins()[0];
    saveSettings(machine.files, bulletin.settings);
    // In code page 437, 0x82 is é and 0xB0 to 0xB2 are the three shades, so the message must turn
    // these bytes into UTF-8.
    bulletin.subject = "Caf\x82 \xB0\xB1\xB2";
    writeFile("NEWS.TXT", "");
    writeFile("NEWS.ANS", "");
    publishOne(machine.files, bulletin);
    std::string ansi = readFile("NEWS.ANS");
    // Changes one byte in the ANSI file only, since a finding is needed to make check print the
    // subject.
    ansi.replace(ansi.find("Caf\x82"), 4, "Cafe");
    writeFile("NEWS.ANS", ansi);
    EXPECT_EQ(check().out,
              "NEWS.TXT:3, NEWS.ANS:3: bulletin 1 has the subject \"Café ░▒▓\" in the plain file and \"Cafe ░▒▓\" "
              "in the ANSI file\nNEWS.TXT, NEWS.ANS: 1 finding\n");
}

TEST_F(CheckCommandTest, OneFileNamedTwiceIsCheckedAsTheAnsiFile) {
    // The two names differ only in case and lead to one file. Checked as a plain file, its colour
    // sequence would be a finding, so status 0 shows that only the ANSI rules were used.
    writeFile("dezidu.cfg", settingsBytes("news.ans", "NEWS.ANS"));
    writeFile("news.ans", "\x1b[1;31mRed news\r\n");
    auto outcome = check();
    EXPECT_EQ(outcome.status, 0);
    EXPECT_EQ(outcome.out, "NEWS.ANS: nothing found (0 bulletins)\n");
}

TEST_F(CheckCommandTest, AFileThatCannotBeReadIsOneLineOnStandardError) {
    // No settings file: it is not made here, as the full-screen program would make it.
    auto outcome = check();
    EXPECT_EQ(outcome.status, 1);
    EXPECT_EQ(outcome.out, "");
    EXPECT_EQ(outcome.err, "dezidu: check: dezidu.cfg: no settings file in this folder (error 53)\n");
    EXPECT_FALSE(fileExists("dezidu.cfg"));

    writeFile("dezidu.cfg", settingsBytes());
    // Only the ANSI file is there, so the failure must name NEWS.TXT.
    writeFile("NEWS.ANS", "news\r\n");
    outcome = check();
    EXPECT_EQ(outcome.status, 1);
    EXPECT_EQ(outcome.out, "");
    EXPECT_NE(outcome.err.find("NEWS.TXT"), std::string::npos) << outcome.err;
    EXPECT_NE(outcome.err.find("(error 53)"), std::string::npos) << outcome.err;
    // The first line end is also the last byte, which proves that the message is a single line.
    EXPECT_EQ(outcome.err.find('\n'), outcome.err.size() - 1) << outcome.err;
}

TEST_F(CheckCommandTest, UsageErrorsExitTwoWithTheShortUsage) {
    publishThreeBulletins(machine.files);
    const struct {
        std::vector<std::string> words;
        std::string message;
    } cases[] = {
        {{"--jsn"}, "dezidu: check: unknown option '--jsn' for check"},
        {{"-j"}, "dezidu: check: unknown option '-j' for check"},
        {{"--json=yes"}, "dezidu: check: option --json takes no value"},
        {{"NEWS.ANS"}, "dezidu: check: too many arguments for check: 'NEWS.ANS'"},
        {{"--json", "--", "--json"}, "dezidu: check: too many arguments for check: '--json'"},
    };
    // The last case shows that "--" ends the options: the second --json is then an argument, and
    // check takes none. Standard output stays empty, so a script reading it gets no partial
    // result.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.message);
        auto outcome = check(c.words);
        EXPECT_EQ(outcome.status, 2);
        EXPECT_EQ(outcome.err, c.message + "\n" + shortUsage());
        EXPECT_EQ(outcome.out, "");
    }
    // Help is a success and goes to standard output, even after another option. The first list
    // spells out its type because the loop cannot deduce it from bare braces.
    for (std::vector<std::string> words : {std::vector<std::string>{"--help"}, {"-h"}, {"--json", "--help"}}) {
        auto outcome = check(words);
        EXPECT_EQ(outcome.status, 0);
        EXPECT_EQ(outcome.out, helpText());
        EXPECT_EQ(outcome.err, "");
    }
    // "--" alone ends the options and leaves no argument: the check in text.
    auto outcome = check({"--"});
    EXPECT_EQ(outcome.status, 0);
    EXPECT_EQ(outcome.out, "NEWS.TXT, NEWS.ANS: nothing found (3 bulletins)\n");
}

}  // namespace
}  // namespace dezidu::testing
