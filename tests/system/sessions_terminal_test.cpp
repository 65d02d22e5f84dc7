// The scripted key sessions of tests/sessions, played on the built program in a real terminal.
// The program runs on today's date, so today's date (as the news files write it) is read as
// 7 March 1994 in the screen and in the files before they are compared.
#include <gtest/gtest.h>

#include <thread>

#include "platform/machine/calendar_date.hpp"
#include "support/session_case.hpp"
#include "system/terminal_fixture.hpp"

namespace dezidu::testing {
namespace {

// The script cut into runs of text and single named keys, so that every key name, a lone Esc
// above all, reaches the program on its own.
std::vector<std::string> keySteps(const std::string& script) {
    std::vector<std::string> steps;
    std::string text;
    for (std::size_t i = 0; i < script.size(); ++i) {
        if (script[i] != '<') {
            text += script[i];
            continue;
        }
        auto close = script.find('>', i);
        if (close == std::string::npos) throw std::invalid_argument("unclosed < in key script");
        if (!text.empty()) steps.push_back(std::exchange(text, {}));
        steps.push_back(script.substr(i, close - i + 1));
        i = close;
    }
    if (!text.empty()) steps.push_back(text);
    return steps;
}

// Waits until the terminal shows the same screen twice in a row, `quiet` apart, or the program
// has ended. A lone Esc acts only once the time for the rest of a key's sequence has passed.
std::vector<std::string> settledScreen(TmuxSession& session, std::chrono::milliseconds quiet = 50ms) {
    auto previous = session.screen();
    for (int i = 0; i < 100; ++i) {
        std::this_thread::sleep_for(quiet);
        auto now = session.screen();
        if (now == previous) return now;
        previous = std::move(now);
    }
    return previous;
}

std::string replaceAll(std::string text, const std::string& from, const std::string& to) {
    if (from == to) return text;
    for (auto at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
        text.replace(at, from.size(), to);
    return text;
}

std::string colourDifferences(const SessionCase& session, const StyledScreen& screen) {
    std::string differences;
    for (const auto& span : session.colours)
        for (int col = span.col; col < span.col + span.count; ++col) {
            const auto& cell = screen[span.row - 1][col - 1];
            int fg = terminalColour(span.attr & 15), bg = terminalColour((span.attr >> 4) & 7);
            if ((!isBlank(cell) && cell.fg != fg) || cell.bg != bg)  // a blank shows its background alone
                differences += "row " + std::to_string(span.row) + " col " + std::to_string(col) + ": colours " +
                               std::to_string(cell.fg) + " on " + std::to_string(cell.bg) + ", expected " +
                               std::to_string(fg) + " on " + std::to_string(bg) + "\n";
        }
    return differences;
}

class SessionTerminalTest : public ::testing::TestWithParam<std::string> {
protected:
    void SetUp() override {
        if (!TmuxSession::available()) GTEST_SKIP() << "tmux is not installed";
    }
    TemporaryFolder folder;
};

TEST_P(SessionTerminalTest, PlaysToTheExpectedScreenAndFiles) {
    SessionCase session;
    try {
        session = loadSessionCase(GetParam());
    } catch (const std::exception& e) {
        FAIL() << e.what();
    }
    if (session.terminalSkipped) GTEST_SKIP() << session.terminalSkipReason;
    prepareSessionFolder(session, folder.path());

    auto before = formatDate(localToday());
    TmuxSession terminal(folder.path());
    ASSERT_TRUE(terminal.waitFor("Press any key to continue")) << terminal.dump();
    for (const auto& step : keySteps(session.keys)) {
        ASSERT_EQ(terminal.exitStatus(), -1) << "the program ended before the keys were used up, at " << step;
        terminal.send(step);
        settledScreen(terminal, step == "<Esc>" ? 400ms : 50ms);
    }
    auto shown = settledScreen(terminal);
    // Once the program has ended, the terminal shows what it left behind as plain text: the
    // closing lines after a publication, nothing after Esc at the menu. Colours are compared
    // only while it runs.
    bool endedBeforeCapture = terminal.exitStatus() != -1;
    auto styled = terminal.styledScreen();
    if (terminal.waitForExit(300ms)) {
        EXPECT_EQ(terminal.exitStatus(), 0) << terminal.errors();
    }
    auto after = formatDate(localToday());

    auto asOnTheDay = [&](std::string text) {
        return replaceAll(replaceAll(std::move(text), before, "03-07-1994"), after, "03-07-1994");
    };
    if (session.hasScreen) {
        for (auto& row : shown) row = asOnTheDay(row);
        EXPECT_EQ(screenDifferences(session.screen, shown), "") << terminal.dump();
        if (!endedBeforeCapture) {
            EXPECT_EQ(colourDifferences(session, styled), "");
        }
    }
    EXPECT_EQ(fileDifferences(session, folder.path(), asOnTheDay), "");
}

INSTANTIATE_TEST_SUITE_P(Sessions, SessionTerminalTest, ::testing::ValuesIn(sessionCaseNames()),
                         [](const ::testing::TestParamInfo<std::string>& info) { return info.param; });

}  // namespace
}  // namespace dezidu::testing
