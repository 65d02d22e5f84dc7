// The scripted key sessions of tests/sessions, each played through the whole program on the
// headless front end, on 7 March 1994: the screen when the keys are used up, and the files after.
#include <gtest/gtest.h>

#include "platform/machine/cp437.hpp"
#include "headless/headless_front_end.hpp"
#include "platform/machine/platform.hpp"
#include "shell/run.hpp"
#include "support/session_case.hpp"
#include "support/test_machine.hpp"

namespace dezidu::testing {
namespace {

std::vector<std::string> rowsOf(const ScreenMemory& screen) {
    std::vector<std::string> rows;
    for (int r = 1; r <= 25; ++r) rows.push_back(cp437ToUtf8(screen.rowText(r)));
    return rows;
}

std::string colourDifferences(const SessionCase& session, const ScreenMemory& screen) {
    std::string differences;
    for (const auto& span : session.colours)
        for (int col = span.col; col < span.col + span.count; ++col) {
            auto attr = screen.cell(span.row, col).attr;
            if (attr != span.attr) {
                char line[96];
                std::snprintf(line, sizeof line, "row %d col %d: attribute %02X, expected %02X\n", span.row, col, attr,
                              span.attr);
                differences += line;
            }
        }
    return differences;
}

class SessionTest : public ::testing::TestWithParam<std::string> {};

TEST_P(SessionTest, PlaysToTheExpectedScreenAndFiles) {
    SessionCase session;
    try {
        session = loadSessionCase(GetParam());
    } catch (const std::exception& e) {
        FAIL() << e.what();
    }
    TemporaryFolder folder;
    prepareSessionFolder(session, folder.path());
    HeadlessFrontEnd terminal;
    terminal.setToday({1994, 3, 7});
    Platform machine{terminal};
    terminal.type(session.keys);

    bool ended = false;
    try {
        auto end = runProgram(machine);
        ended = true;
        EXPECT_EQ(end.exitStatus, 0) << end.errorLine;
    } catch (const ScriptExhausted&) {
        // The program waits for a key the script does not hold: the session is over.
    }
    if (ended) {
        EXPECT_EQ(terminal.keysLeft(), 0u) << "the program ended before the keys were used up";
    }

    // A program that has ended may have written after its last wait; one that waits has shown
    // its screen for that wait.
    const ScreenMemory& shown = ended ? machine.screen : terminal.screen();
    if (session.hasScreen) {
        EXPECT_EQ(screenDifferences(session.screen, rowsOf(shown)), "");
        EXPECT_EQ(colourDifferences(session, shown), "");
    }
    EXPECT_EQ(fileDifferences(session, folder.path()), "");
}

INSTANTIATE_TEST_SUITE_P(Sessions, SessionTest, ::testing::ValuesIn(sessionCaseNames()),
                         [](const ::testing::TestParamInfo<std::string>& info) { return info.param; });

}  // namespace
}  // namespace dezidu::testing
