// Hang-ups and requests to end in a real terminal: the bulletin being written is kept in
// dezidu.sav, the terminal is given back as it was, and the news and settings files stay whole.
// The keys that would stop or suspend a program in a cooked terminal reach Dezidu as keys.
#include <signal.h>

#include <fstream>
#include <sstream>
#include <thread>

#include "system/terminal_fixture.hpp"
#include "support/settings_text.hpp"

namespace dezidu::testing {
namespace {

const std::string kSettings = settingsBytes();
const std::string kOldAscii = "Old news\r\n";
const std::string kOldAnsi = "\x1b[0;32mOld news\r\n";

// The TMUX variable the program was started with: the server's socket, its pid and the session.
std::string tmuxSocketOf(pid_t pid) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/environ", std::ios::binary);
    std::string entry;
    while (std::getline(in, entry, '\0'))
        if (entry.rfind("TMUX=", 0) == 0) return entry.substr(5, entry.find(',') - 5);
    return {};
}

// True once the process has ended (a zombie that no one has reaped yet counts as ended).
bool processEnded(pid_t pid) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
    std::string stat;
    if (!std::getline(in, stat)) return true;
    auto close = stat.rfind(')');
    return close == std::string::npos || stat.compare(close + 1, 3, " Z ") == 0;
}

class HangupTerminal : public TerminalTest {
protected:
    std::filesystem::path file(const char* name) const { return folder.path() / name; }

    std::unique_ptr<TmuxSession> startWithNews() {
        installScreenImages();
        writeSettings();
        writeFile(file("news.txt"), kOldAscii);
        writeFile(file("news.ans"), kOldAnsi);
        return start();
    }

    // From the start-up screen through the menu to the subject prompt.
    bool reachSubject(TmuxSession& session) {
        if (!reachMenu(session)) return false;
        session.send("<Down><Enter>");
        return session.waitFor("Subject:");
    }

    // Sends `signal` to the program and waits for it to end with 128 + signal, the terminal as it was.
    void endWith(TmuxSession& session, int signal) {
        pid_t pid = session.programPid();
        ASSERT_GT(pid, 0);
        ASSERT_EQ(::kill(pid, signal), 0);
        ASSERT_TRUE(session.waitForExit()) << session.dump();
        EXPECT_EQ(session.exitStatus(), 128 + signal);
        EXPECT_FALSE(session.sttyBefore().empty());
        EXPECT_EQ(session.sttyAfter(), session.sttyBefore());
    }

    void expectNewsAndSettingsUntouched() {
        EXPECT_EQ(readFile(file("dezidu.cfg")), kSettings);
        EXPECT_EQ(readFile(file("news.txt")), kOldAscii);
        EXPECT_EQ(readFile(file("news.ans")), kOldAnsi);
        for (const char* working : {"dezidu.tmp", "dezidu.asc", "dezidu.ans"})
            EXPECT_FALSE(fileExists(file(working))) << working;
    }
};

TEST_F(HangupTerminal, AHangUpInTheEditorKeepsTheTextInDeziduSav) {
    const struct {
        int signal;
        const char* keep;  // the rescue copy this run makes
    } runs[] = {{SIGHUP, "dezidu.sav"}, {SIGTERM, "dezidu.sav.1"}};
    for (const auto& run : runs) {
        SCOPED_TRACE(run.signal);
        auto session = startWithNews();
        ASSERT_TRUE(reachSubject(*session)) << session->dump();
        session->send("Tests<Enter>");
        ASSERT_TRUE(session->waitFor("(Ins)(Norm)(Pad)(Edit)")) << session->dump();
        session->send("Hello<Enter>World, not yet saved");
        ASSERT_TRUE(session->waitFor("World, not yet saved")) << session->dump();

        endWith(*session, run.signal);
        EXPECT_EQ(readFile(file(run.keep)), "Hello\r\nWorld, not yet saved \r\n");
        EXPECT_EQ(session->errors(), std::string("dezidu: the bulletin being written is kept in ") + run.keep +
                                         "; to post it: dezidu post --cp437 -s Tests " + run.keep + "\n");
        expectNewsAndSettingsUntouched();
    }
    // The first copy was not overwritten by the second.
    EXPECT_EQ(readFile(file("dezidu.sav")), "Hello\r\nWorld, not yet saved \r\n");
}

// Signals that would kill the program outright by default end it as a request to end does: the
// text is kept and the terminal given back.
TEST_F(HangupTerminal, EverySignalThatEndsTheProgramKeepsTheTextAndGivesTheTerminalBack) {
    for (int signal : {SIGQUIT, SIGUSR1, SIGUSR2, SIGALRM, SIGXCPU, SIGVTALRM, SIGPROF}) {
        SCOPED_TRACE(signal);
        std::filesystem::remove(file("dezidu.sav"));
        auto session = startWithNews();
        ASSERT_TRUE(reachSubject(*session)) << session->dump();
        session->send("Tests<Enter>");
        ASSERT_TRUE(session->waitFor("(Ins)(Norm)(Pad)(Edit)")) << session->dump();
        session->send("Typed, not yet saved");
        ASSERT_TRUE(session->waitFor("Typed, not yet saved")) << session->dump();

        endWith(*session, signal);
        EXPECT_EQ(readFile(file("dezidu.sav")), "Typed, not yet saved \r\n");
        EXPECT_EQ(session->errors(),
              "dezidu: the bulletin being written is kept in dezidu.sav; to post it: dezidu post --cp437 -s Tests dezidu.sav\n");
        expectNewsAndSettingsUntouched();
    }
}

TEST_F(HangupTerminal, WhenTheTerminalGoesAwayTheTextIsKept) {
    auto session = startWithNews();
    ASSERT_TRUE(reachSubject(*session)) << session->dump();
    session->send("Tests<Enter>");
    ASSERT_TRUE(session->waitFor("(Ins)(Norm)(Pad)(Edit)")) << session->dump();
    session->send("Typed before the line dropped");
    ASSERT_TRUE(session->waitFor("Typed before the line dropped")) << session->dump();
    pid_t pid = session->programPid();
    ASSERT_GT(pid, 0);
    auto socket = tmuxSocketOf(pid);
    ASSERT_FALSE(socket.empty());

    // The whole terminal goes, as when a remote connection drops: the program is hung up on.
    auto killed = runCommand({"tmux", "-S", socket, "kill-server"});
    ASSERT_EQ(killed.status, 0) << killed.err;
    auto deadline = std::chrono::steady_clock::now() + 10s;
    while (!processEnded(pid) && std::chrono::steady_clock::now() < deadline) std::this_thread::sleep_for(20ms);
    ASSERT_TRUE(processEnded(pid)) << "the program did not end when its terminal went away";

    EXPECT_EQ(readFile(file("dezidu.sav")), "Typed before the line dropped \r\n");
    EXPECT_EQ(session->errors(),
              "dezidu: the bulletin being written is kept in dezidu.sav; to post it: dezidu post --cp437 -s Tests dezidu.sav\n");
    expectNewsAndSettingsUntouched();
}

TEST_F(HangupTerminal, ARequestToEndElsewhereLeavesEveryFileAsItWas) {
    const struct {
        const char* where;
        const char* keys;  // from the subject prompt on; nullptr: at the settings form
    } cases[] = {
        {"the subject prompt", "Half a subj"},
        {"the settings form, a setting changed but not saved", nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.where);
        auto session = startWithNews();
        if (c.keys) {
            ASSERT_TRUE(reachSubject(*session)) << session->dump();
            session->send(c.keys);
            ASSERT_TRUE(session->waitFor(c.keys)) << session->dump();
        } else {
            ASSERT_TRUE(reachMenu(*session)) << session->dump();
            session->send("<Enter>");
            ASSERT_TRUE(session->waitFor("Select a number to edit")) << session->dump();
            session->send("1*");
            ASSERT_TRUE(session->waitFor("Divider character #1 : *")) << session->dump();
        }
        endWith(*session, SIGTERM);
        EXPECT_EQ(session->errors(), "");
        EXPECT_FALSE(fileExists(file("dezidu.sav")));
        expectNewsAndSettingsUntouched();
    }
}

TEST_F(HangupTerminal, InterruptStopAndSuspendKeysAreKeysThatChangeNothing) {
    // Ctrl+C, Ctrl+S, Ctrl+Q, Ctrl+Z and Ctrl+\: in a cooked terminal they would interrupt,
    // stop the output, suspend or quit the program.
    const std::string controlKeys = "\x03\x13\x11\x1a\x1c";
    auto session = startWithNews();
    ASSERT_TRUE(reachSubject(*session)) << session->dump();
    session->send("Te");
    session->sendBytes(controlKeys);
    session->send("sts<Enter>");
    ASSERT_TRUE(session->waitFor("(Ins)(Norm)(Pad)(Edit)")) << session->dump();

    session->sendBytes(controlKeys);
    session->send("after");
    ASSERT_TRUE(session->waitFor("after")) << session->dump();
    // Still running, and its output still flows.
    EXPECT_FALSE(session->waitForExit(300ms));
    session->sendBytes(controlKeys);
    session->send("<F2>");
    ASSERT_TRUE(session->waitForExit()) << session->dump();
    EXPECT_EQ(session->exitStatus(), 0);
    EXPECT_EQ(session->sttyAfter(), session->sttyBefore());

    // The subject and the body hold only what was typed.
    auto news = readFile(file("news.txt"));
    EXPECT_NE(news.find("\r\nSubject : Tests\r\n"), std::string::npos) << news;
    EXPECT_NE(news.find("\r\n\r\nafter \r\n\r\nPosted with Dezidu\r\n" + kOldAscii), std::string::npos) << news;
    for (char control : controlKeys) EXPECT_EQ(news.find(control), std::string::npos) << int(control);
}

}  // namespace
}  // namespace dezidu::testing
