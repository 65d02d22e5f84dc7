// The ways out of the program in a real terminal: the terminal is always given back as it was,
// and what the program last said can still be read.
#include <signal.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <thread>

#include "system/terminal_fixture.hpp"
#include "support/settings_text.hpp"

namespace dezidu::testing {
namespace {

bool onScreen(TmuxSession& session, std::string_view text) {
    for (const auto& row : session.screen())
        if (row.find(text) != std::string::npos) return true;
    return false;
}

class ExitTerminal : public TerminalTest {
protected:
    // The program with its screen images and the example settings, up to its menu; none, the
    // failure told, when the menu does not come.
    std::unique_ptr<TmuxSession> startAtMenu() {
        installScreenImages();
        writeSettings();
        auto session = start();
        if (reachMenu(*session)) return session;
        ADD_FAILURE() << "the menu did not come\n" << session->dump();
        return nullptr;
    }

    // Waits for the program's end: `status`, and the terminal as it was before the program.
    void expectEndedWith(TmuxSession& session, int status) {
        ASSERT_TRUE(session.waitForExit()) << session.dump();
        EXPECT_EQ(session.exitStatus(), status);
        EXPECT_EQ(session.sttyAfter(), session.sttyBefore());
    }

    // Sends `signal` to the program at its menu; it dies of it, after giving the terminal back.
    void expectSignalGivesTheTerminalBack(int signal) {
        auto session = startAtMenu();
        ASSERT_TRUE(session);
        pid_t pid = session->programPid();
        ASSERT_GT(pid, 0);
        ASSERT_EQ(::kill(pid, signal), 0);
        ASSERT_NO_FATAL_FAILURE(expectEndedWith(*session, 128 + signal));
        EXPECT_FALSE(onScreen(*session, "Edit Configuration")) << session->dump();
    }
};


std::string lowerCase(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(), [](unsigned char ch) { return std::tolower(ch); });
    return text;
}

TEST_F(ExitTerminal, LeavingFromTheMenuEndsWithStatusZeroAndTheTerminalAsItWas) {
    for (const char* keys : {"<Esc>", "<Down><Esc>", "<Up><Enter>"}) {
        SCOPED_TRACE(keys);
        auto session = startAtMenu();
        ASSERT_TRUE(session);
        session->send(keys);
        ASSERT_NO_FATAL_FAILURE(expectEndedWith(*session, 0));
        EXPECT_FALSE(session->sttyBefore().empty());
        // The full screen is left: the shell's screen is back, without the menu or a closing word.
        EXPECT_FALSE(onScreen(*session, "Edit Configuration")) << session->dump();
        EXPECT_FALSE(onScreen(*session, "Thanks for using Dezidu!")) << session->dump();
        EXPECT_EQ(session->errors(), "");
        // Leaving touches no file: the settings stay, no scratch file is left.
        EXPECT_EQ(readFile(folder.path() / "dezidu.cfg"), settingsBytes());
        EXPECT_FALSE(fileExists(folder.path() / "dezidu.tmp"));
    }
}

// A terminal made too small and then big enough again, in either order of the two ways: the
// program leaves the whole screen as cleanly as without it.
TEST_F(ExitTerminal, AfterATooSmallTerminalLeavingGivesTheShellsScreenBackClean) {
    for (auto [cols, rows] : {std::pair{80, 20}, {60, 20}, {80, 10}, {79, 25}}) {
        SCOPED_TRACE(std::to_string(cols) + "x" + std::to_string(rows));
        auto session = startAtMenu();
        ASSERT_TRUE(session);
        session->resize(cols, rows);
        ASSERT_TRUE(session->waitFor("Dezidu needs a terminal")) << session->dump();
        session->resize(80, 25);
        ASSERT_TRUE(session->waitFor("Edit Configuration")) << session->dump();
        session->send("<Esc>");
        ASSERT_NO_FATAL_FAILURE(expectEndedWith(*session, 0));
        for (const auto& row : session->screen()) EXPECT_EQ(row, "") << session->dump();
    }
}

TEST_F(ExitTerminal, AltKeysAndUnknownKeySequencesAreNoEsc) {
    auto session = startAtMenu();
    ASSERT_TRUE(session);
    // Alt-x, Alt-1, a function key the terminal description does not name, and an odd SS3 key:
    // each begins with the Esc byte, none of them leaves the menu.
    for (const char* bytes : {"\x1bx", "\x1b" "1", "\x1b[99~", "\x1b[1;9Z", "\x1bOZ"}) session->sendBytes(bytes);
    session->send("<Down>");
    ASSERT_TRUE(session->waitUntil([](const StyledScreen& s) { return menuSelectionIs(s, 2); })) << session->dump();
    EXPECT_FALSE(session->waitForExit(300ms));
    // A lone Esc still leaves at once.
    session->send("<Esc>");
    ASSERT_NO_FATAL_FAILURE(expectEndedWith(*session, 0));
}

TEST_F(ExitTerminal, AMissingScreenImageIsReportedOnScreenAndOnStandardError) {
    const struct {
        bool startup, menu;
        const char* missing;
    } cases[] = {{false, true, "data1.dat"}, {true, false, "data2.dat"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.missing);
        for (const char* name : {"data1.dat", "data2.dat"}) std::filesystem::remove(folder.path() / name);
        installScreenImages(c.startup, c.menu);
        writeSettings();
        auto session = start();
        if (c.startup) {
            ASSERT_TRUE(session->waitFor("Press any key to continue")) << session->dump();
            session->send("<Enter>");
        }
        ASSERT_TRUE(session->waitForExit()) << session->dump();
        EXPECT_NE(session->exitStatus(), 0);
        EXPECT_EQ(session->sttyAfter(), session->sttyBefore());
        // Read in the shell after the end: the report is still there, on a line of its own.
        auto rows = session->screen();
        EXPECT_TRUE(std::find(rows.begin(), rows.end(), "Error 53") != rows.end()) << session->dump();
        // One line on standard error that names the file.
        auto errors = session->errors();
        EXPECT_EQ(std::count(errors.begin(), errors.end(), '\n'), 1) << errors;
        EXPECT_NE(lowerCase(errors).find(c.missing), std::string::npos) << errors;
        EXPECT_NE(errors.find("53"), std::string::npos) << errors;
    }
}

// An error at start-up is reported over the full start-up screen; printed back to the shell, the
// screen leaves room for the report, the error line and the prompt in an 80x25 terminal.
TEST_F(ExitTerminal, AnErrorAtStartUpStaysInViewWithItsErrorLine) {
    installScreenImages();
    writeFile(folder.path() / "dezidu.cfg", "=\n-\n12\n");  // three settings of seven
    auto session = start();
    ASSERT_TRUE(session->waitFor("Press any key to continue")) << session->dump();
    session->send("<Enter>");
    ASSERT_TRUE(session->waitForExit()) << session->dump();
    EXPECT_EQ(session->exitStatus(), 1);
    auto errors = session->errors();
    EXPECT_EQ(errors, "dezidu: error 62: dezidu.cfg holds 3 of its 7 settings: fix it by hand, or remove it to "
                      "start with empty settings\n");
    // Standard error goes to a file here, so the terminal shows only the screen printed back.
    // Below it, the error line and then the shell's prompt must still fit in the 25 rows.
    auto rows = session->screen();
    while (!rows.empty() && rows.back().empty()) rows.pop_back();
    ASSERT_FALSE(rows.empty()) << session->dump();
    EXPECT_EQ(rows.front().rfind("Error 62", 0), 0u) << session->dump();
    int errorRows = static_cast<int>((errors.size() - 1 + 79) / 80);
    EXPECT_LE(static_cast<int>(rows.size()) + errorRows + 1, 25) << session->dump();
    // What was left out is the bottom of the start-up screen, not its top.
    EXPECT_NE(rows[1].find("║"), std::string::npos) << session->dump();
}

// A news path refused on "Add New News Bulletin" is shown in a message box over the menu, bytes
// of it that would act on a terminal among them; a key brings the menu back, and the program
// ends as usual, with nothing on the error log.
TEST_F(ExitTerminal, ARefusedNewsPathIsShownInAMessageBoxAndTheMenuComesBack) {
    installScreenImages();
    writeFile(folder.path() / "dezidu.cfg", "=\r\n-\r\n12\r\n14\r\n11\r\nnews\x9b" "2J\x85\x1b.txt\r\nNEWS.ANS\r\n");
    auto session = start();
    ASSERT_TRUE(reachMenu(*session)) << session->dump();
    session->send("<Down><Enter>");
    ASSERT_TRUE(session->waitFor("ERROR 64: BAD FILE NAME")) << session->dump();
    ASSERT_TRUE(session->waitFor("bad file name")) << session->dump();
    session->send("x");
    auto boxGone = [&] {
        for (int polls = 0; polls < 200; ++polls) {
            auto rows = session->screen();
            if (rows.size() > 14 && rows[14].find("ERROR 64") == std::string::npos &&
                rows[9].find("Add New News Bulletin") != std::string::npos)
                return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        return false;
    };
    ASSERT_TRUE(boxGone()) << session->dump();
    session->send("<Esc>");
    ASSERT_TRUE(session->waitForExit()) << session->dump();
    EXPECT_EQ(session->exitStatus(), 0);
    EXPECT_EQ(session->errors(), "");
}

// `dezidu -C DIR` alone is the full-screen program, working in DIR.
TEST_F(ExitTerminal, DashCAloneStartsTheFullScreenProgramInThatFolder) {
    installScreenImages();
    writeSettings();
    auto elsewhere = folder.path() / "elsewhere";
    std::filesystem::create_directory(elsewhere);
    TmuxSession session(elsewhere, "tmux-256color", "C.UTF-8", DEZIDU_BINARY_DIR "/dezidu", {"-C", folder.path().string()});
    ASSERT_TRUE(reachMenu(session)) << session.dump();
    session.send("<Esc>");
    ASSERT_TRUE(session.waitForExit()) << session.dump();
    EXPECT_EQ(session.exitStatus(), 0);
    EXPECT_EQ(session.errors(), "");
    EXPECT_TRUE(std::filesystem::is_empty(elsewhere));
}

TEST_F(ExitTerminal, AnEndingSignalAtTheMenuGivesTheTerminalBack) {
    for (int signal : {SIGTERM, SIGHUP, SIGINT, SIGQUIT, SIGUSR1, SIGALRM}) {
        SCOPED_TRACE(signal);
        ASSERT_NO_FATAL_FAILURE(expectSignalGivesTheTerminalBack(signal));
        EXPECT_FALSE(fileExists(folder.path() / "dezidu.tmp"));
    }
}

TEST_F(ExitTerminal, ACrashStillGivesTheTerminalBack) {
    for (int signal : {SIGSEGV, SIGABRT, SIGBUS}) {
        SCOPED_TRACE(signal);
        // The program dies of the signal, as a crash should, but only after the terminal is back.
        ASSERT_NO_FATAL_FAILURE(expectSignalGivesTheTerminalBack(signal));
    }
}

}  // namespace
}  // namespace dezidu::testing
