// The command line's arguments: the commands, their options in any order, help, version, -C and
// every usage error; and the built program run as cron runs it, with no terminal at all.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>

#include "headless/headless_front_end.hpp"
#include "platform/machine/platform.hpp"
#include "publish/expected_news.hpp"
#include "shell/command_runs.hpp"
#include "shell/run.hpp"
#include "support/settings_text.hpp"

namespace dezidu::testing {
namespace {

namespace fs = std::filesystem;

const std::string kSettingsBytes = settingsBytes();

class CommandLineTest : public CommandTest {
protected:
    void SetUp() override {
        CommandTest::SetUp();
        // Fixes the date of new bulletins: list shows it as 1994-03-07, the news files as
        // 03-07-1994.
        today = {1994, 3, 7};
        writeFile("dezidu.cfg", kSettingsBytes);
        // The old news counts as no bulletin, so the first one posted is number 1 in list.
        writeFile("NEWS.TXT", kOldAscii);
        writeFile("NEWS.ANS", kOldAnsi);
        writeFile("body.txt", "Hello\nWorld\n");
    }
    // Compares the two news files byte for byte; the settings and the rest of the folder are not
    // looked at here.
    void expectUnchanged() {
        EXPECT_EQ(readFile("NEWS.TXT"), kOldAscii);
        EXPECT_EQ(readFile("NEWS.ANS"), kOldAnsi);
    }
};

TEST_F(CommandLineTest, EveryUsageErrorIsStatus2WithTheShortUsageAndChangesNothing) {
    // The input is what the command finds on standard input. The case with "--wait soon" gives a
    // body, so its error can only come from the number. A minus sign is read in two ways: "-1"
    // alone is taken for an option, while in "--days=-3" it is part of the value and fails as a
    // number. A body of nothing but blanks and line ends counts as empty.
    const struct {
        std::vector<std::string> arguments;
        std::string input;
        std::string message;
    } cases[] = {
        {{"bogus"}, "", "dezidu: unknown command 'bogus'"},
        {{"--bogus"}, "", "dezidu: unknown option '--bogus'"},
        {{"-C"}, "", "dezidu: option -C needs a folder"},
        {{"-C", "."}, "", "dezidu: no command given"},
        {{"list", "--bogus"}, "", "dezidu: list: unknown option '--bogus' for list"},
        {{"list", "-x"}, "", "dezidu: list: unknown option '-x' for list"},
        {{"list", "--json=yes"}, "", "dezidu: list: option --json takes no value"},
        {{"list", "extra"}, "", "dezidu: list: too many arguments for list: 'extra'"},
        {{"post", "body.txt"}, "", "dezidu: post: the subject is missing (-s SUBJECT)"},
        {{"post", "body.txt", "-s"}, "", "dezidu: post: option -s needs a value (SUBJECT)"},
        {{"post", "-s", "", "body.txt"}, "", "dezidu: post: the subject is empty"},
        {{"post", "-s", "  ", "body.txt"}, "", "dezidu: post: the subject is empty"},
        {{"post", "-s", "One\nTwo", "body.txt"}, "", "dezidu: post: the subject must be one line"},
        {{"post", "-s", "S", "body.txt", "more.txt"}, "", "dezidu: post: too many arguments for post: 'more.txt'"},
        {{"post", "-s", "S", "--edit", "body.txt"}, "", "dezidu: post: --edit takes no FILE"},
        {{"post", "-s", "S", "--wait", "soon"}, "Body\n", "dezidu: post: --wait must be a whole number, not 'soon'"},
        {{"post", "-s", "S"}, "", "dezidu: post: the body in standard input is empty"},
        {{"post", "-s", "S", "-"}, " \n\t\n\n", "dezidu: post: the body in standard input is empty"},
        {{"remove"}, "", "dezidu: remove: remove needs N..."},
        {{"remove", "two"}, "", "dezidu: remove: a bulletin's number must be a whole number, not 'two'"},
        {{"remove", "-1"}, "", "dezidu: remove: unknown option '-1' for remove"},
        {{"remove", "0"}, "", "dezidu: remove: bulletins are numbered from 1, as list shows them"},
        {{"trim"}, "", "dezidu: trim: trim needs --keep N, --days D or --expired"},
        {{"trim", "--keep"}, "", "dezidu: trim: option --keep needs a value (N)"},
        {{"trim", "--keep", "5x"}, "", "dezidu: trim: --keep must be a whole number, not '5x'"},
        {{"trim", "--days=-3"}, "", "dezidu: trim: --days must be a whole number, not '-3'"},
        {{"view", "a", "b"}, "", "dezidu: view: too many arguments for view: 'b'"},
        {{"check", "--plain"}, "", "dezidu: check: unknown option '--plain' for check"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.message);
        auto result = run(c.arguments, c.input);
        EXPECT_EQ(result.status, 2);
        auto lines = linesOf(result.err);
        // Stops the test here if there are fewer than two lines, since the checks below index
        // lines[0] and lines[1].
        ASSERT_GE(lines.size(), 2u) << result.err;
        EXPECT_EQ(lines[0], c.message);
        EXPECT_EQ(lines[1].rfind("Usage: dezidu", 0), 0u);
        EXPECT_EQ(result.out, "");
        // Checked after each case, so a change shows up under the trace of the command that made
        // it.
        expectUnchanged();
    }
    // The exact set of names also catches a file newly made by a refused command, which comparing
    // the news would miss.
    EXPECT_EQ(folderContents(), (std::set<std::string>{"dezidu.cfg", "NEWS.TXT", "NEWS.ANS", "body.txt", "tmp"}));
    EXPECT_TRUE(temporariesLeft().empty());
}

TEST_F(CommandLineTest, HelpNamesEveryCommandAndOption) {
    // The last case asks for help with a folder that does not exist and a trim without its
    // required option. Help must therefore be answered before the folder is changed and before the
    // arguments are checked.
    for (std::vector<std::string> arguments : {std::vector<std::string>{"--help"}, {"-h"}, {"post", "--help"},
                                               {"-C", "nowhere", "trim", "-h"}}) {
        auto result = run(arguments);
        EXPECT_EQ(result.status, 0);
        EXPECT_EQ(result.err, "");
        EXPECT_EQ(result.out, helpText());
    }
    auto help = helpText();
    // Walks the program's own command table, so a command or option added there without a word in
    // the help fails this test. The search covers the whole text, so an option that several
    // commands share, such as --json, is found wherever it stands.
    for (const auto& command : commandTable()) {
        EXPECT_NE(help.find(std::string("dezidu ") + command.name), std::string::npos) << command.name;
        for (const auto& option : command.options)
            EXPECT_NE(help.find(std::string("--") + option.longName), std::string::npos) << option.longName;
    }
    for (const char* global : {"-C DIR", "--version", "--help"}) EXPECT_NE(help.find(global), std::string::npos);
    for (const char* command : {"view [--plain] [--ice] [FILE|-]", "check [--json]", "post -s SUBJECT [--edit]"})
        EXPECT_NE(help.find(command), std::string::npos) << command;
    // Every line fits a terminal of 80 columns without wrapping.
    for (const auto& line : linesOf(help)) EXPECT_LT(line.size(), 80u) << line;
}

TEST_F(CommandLineTest, TheVersionIsTheProjectsAndTheMenusTitleShowsIt) {
    auto result = run({"--version"});
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(result.out, std::string("dezidu ") + DEZIDU_VERSION + "\n");

    // The main menu's title: "Dezidu 1.0" for version 1.0.x.
    copyScreenImages();
    // The full-screen program runs on a terminal in memory. Its script holds one key, which leads
    // past the start-up screen; when the main menu asks for another, ScriptExhausted ends the run
    // and the menu can still be read from the terminal.
    HeadlessFrontEnd terminal;
    Platform machine(terminal);
    terminal.type("x");
    EXPECT_THROW(runProgram(machine), ScriptExhausted);  // waiting in the main menu
    std::string version = DEZIDU_VERSION;
    // Cuts the version at its second dot: for "1.0.3" the first dot is at 1, the search from 2
    // finds the next at 3, and the first 3 characters are "1.0". A version with one dot is kept
    // whole.
    std::string majorMinor = version.substr(0, version.find('.', version.find('.') + 1));
    // The space after the number keeps "1.0" from matching a longer one such as "1.0.3" or "1.01".
    EXPECT_NE(terminal.row(1).find("Dezidu " + majorMinor + " "), std::string::npos) << terminal.row(1);
}

TEST_F(CommandLineTest, OptionsComeBeforeOrAfterTheArgumentsAndDashDashEndsThem) {
    writeFile("-notice.txt", "Dash\n");
    // The subject is given as a separate word, by its long name and joined to -s, before and after
    // the file. In S4 the "--" lets a file name begin with a dash, and in S5 a lone "-" means
    // standard input.
    const std::vector<std::vector<std::string>> posts = {
        {"post", "-s", "S1", "body.txt"},
        {"post", "body.txt", "--subject", "S2"},
        {"post", "--wait=5", "-sS3", "body.txt"},
        {"post", "-s", "S4", "--", "-notice.txt"},
        {"post", "-s", "S5", "--wait", "0", "-"},
    };
    for (const auto& arguments : posts) {
        // Every post gets the same input, but a FILE argument takes precedence: S4 must hold
        // "Dash" from its file, and only S5 reads "Input".
        auto result = run(arguments, "Input\n");
        EXPECT_EQ(result.status, 0) << result.err;
    }
    // The newest bulletin is number 1, so the list runs against the order of posting.
    auto listed = run({"list"});
    EXPECT_EQ(listed.out,
              "  1  1994-03-07  S5\n  2  1994-03-07  S4\n  3  1994-03-07  S3\n  4  1994-03-07  S2\n  5  1994-03-07  S1\n");
    EXPECT_NE(readFile("NEWS.TXT").find("Subject : S4\r\nDate    : 03-07-1994\r\n\r\nDash \r\n"), std::string::npos);
    EXPECT_NE(readFile("NEWS.TXT").find("Subject : S5\r\nDate    : 03-07-1994\r\n\r\nInput \r\n"), std::string::npos);
    // The 3 belongs to --wait. Numbers 5 and 4 are S1 and S2; had the 3 been read as a bulletin,
    // S3 would be missing from the list below.
    EXPECT_EQ(run({"remove", "--wait", "3", "5", "4"}).status, 0);
    // Trim takes no argument, so the 2 is a usage error. The list after it still has three
    // bulletins, though --keep 1 would have left one.
    EXPECT_EQ(run({"trim", "2", "--keep", "1"}).status, 2);
    EXPECT_EQ(run({"list"}).out, "  1  1994-03-07  S5\n  2  1994-03-07  S4\n  3  1994-03-07  S3\n");
}

TEST_F(CommandLineTest, DashCWorksInTheFolderAsIfStartedThere) {
    fs::create_directories("board/news");
    // The names in the settings use backslashes and are relative, so they must be found below
    // board, not below the folder the test runs in.
    writeFile("board/dezidu.cfg", settingsBytes("news\\NEWS.TXT", "news\\NEWS.ANS"));
    auto result = run({"-C", "board", "post", "-s", "Elsewhere"}, "Text\n");
    EXPECT_EQ(result.status, 0) << result.err;
    // The same relative -C works a second time, so the first run has left the test in its own
    // folder; otherwise this would look for board inside board.
    EXPECT_EQ(run({"-C", "board", "list"}).out, "  1  1994-03-07  Elsewhere\n");
    EXPECT_TRUE(fileExists("board/news/NEWS.TXT"));
    EXPECT_EQ(folderContents("board"), (std::set<std::string>{"dezidu.cfg", "news"}));
    expectUnchanged();

    // A folder that cannot be entered is a failure with status 1, not a usage error, and the
    // message names the command that was to run there.
    auto missing = run({"-C", "nowhere", "list"});
    EXPECT_EQ(missing.status, 1);
    EXPECT_EQ(linesOf(missing.err),
              std::vector<std::string>{"dezidu: list: change to the folder nowhere: No such file or directory (error 53)"});
}

// -C with no command: the full-screen program, in that folder (-C more than once: each from the
// one before).
TEST_F(CommandLineTest, DashCWithNoCommandStartsTheFullScreenProgramThere) {
    fs::create_directories("board/inner");
    fs::path startedIn;
    // Stands in for the full-screen program: it notes the folder at the moment of the call and
    // returns 3, a status no other outcome in these tests has, so a 3 from run() proves it was
    // called and its status passed on.
    fullScreen = [&] {
        startedIn = fs::current_path();
        return 3;
    };
    for (std::vector<std::string> arguments : {std::vector<std::string>{"-C", "board"}, {"-Cboard"}, {"-C", "board", "--"}}) {
        // Cleared for each round, so that the folder noted in an earlier one cannot satisfy the
        // check.
        startedIn.clear();
        auto result = run(arguments);
        EXPECT_EQ(result.status, 3);
        EXPECT_EQ(result.out + result.err, "");
        EXPECT_EQ(startedIn, fs::canonical("board"));
    }
    EXPECT_EQ(run({"-C", "board", "-C", "inner"}).status, 3);
    EXPECT_EQ(startedIn, fs::canonical("board/inner"));

    startedIn.clear();
    auto missing = run({"-C", "nowhere"});
    EXPECT_EQ(missing.status, 1);
    EXPECT_EQ(linesOf(missing.err),
              std::vector<std::string>{"dezidu: change to the folder nowhere: No such file or directory (error 53)"});
    // Still empty: the full-screen program must not start when the folder cannot be entered.
    EXPECT_TRUE(startedIn.empty());
    // Without -C, no arguments at all are the full-screen program (main.cpp); "--" alone is no command.
    EXPECT_EQ(run({"--"}).status, 2);
}

// The built program as a cron job runs it: no terminal, standard input from /dev/null or a pipe,
// an environment of nothing but PATH, in a session of its own (no controlling terminal).
std::string runBuiltProgram(const std::string& arguments, int& status) {
    // The arguments go to the shell as they are, so callers can add redirections to them. The
    // closing 2>&1 takes effect after those: normally errors join the output that is read here,
    // but after "> /dev/null" they go there too. With -w, setsid waits for the program and passes
    // on its exit status.
    std::string command = "cd '" + fs::current_path().string() + "' && env -i PATH=/usr/bin:/bin setsid -w '" +
                          DEZIDU_BINARY_DIR + "/dezidu' " + arguments + " 2>&1";
    std::string output;
    FILE* pipe = ::popen(command.c_str(), "r");
    // Here status keeps the value the caller gave it, and the text returned differs from what the
    // callers expect.
    if (!pipe) return "popen failed";
    char buffer[4096];
    while (std::size_t n = std::fread(buffer, 1, sizeof buffer, pipe)) output.append(buffer, n);
    // Called once the output has been read to its end. The result is a wait status, not the exit
    // status itself: WEXITSTATUS has a meaning only if the shell ended by exiting, and -1 stands
    // for any other end.
    int raw = ::pclose(pipe);
    status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
    return output;
}

TEST_F(CommandLineTest, TheBuiltProgramWorksWithNoTerminal) {
    int status = -1;
    EXPECT_EQ(runBuiltProgram("post -s Cron body.txt < /dev/null", status), "");
    EXPECT_EQ(status, 0);
    auto listed = runBuiltProgram("list --json < /dev/null", status);
    EXPECT_EQ(status, 0);
    EXPECT_NE(listed.find("\"subject\": \"Cron\""), std::string::npos) << listed;
    EXPECT_EQ(runBuiltProgram("--version < /dev/null", status), std::string("dezidu ") + DEZIDU_VERSION + "\n");
    // Takes out the bulletin posted above, after which the news files must again equal the old
    // ones byte for byte.
    EXPECT_EQ(runBuiltProgram("remove 1 < /dev/null > /dev/null", status), "");
    EXPECT_EQ(status, 0);
    expectUnchanged();
    auto usage = runBuiltProgram("frobnicate < /dev/null", status);
    EXPECT_EQ(status, 2);
    // Position 0 makes this a test of how the output begins; the rest of the usage text is left
    // open.
    EXPECT_EQ(usage.rfind("dezidu: unknown command 'frobnicate'\nUsage: dezidu", 0), 0u) << usage;
}

}  // namespace
}  // namespace dezidu::testing
