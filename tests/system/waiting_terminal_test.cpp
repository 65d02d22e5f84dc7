// The program waiting in a real terminal: asleep while idle, and patient with a terminal that is
// too small until it is made larger.
#include <thread>

#include "system/terminal_fixture.hpp"

namespace dezidu::testing {
namespace {

using WaitingTerminal = TerminalTest;

// The words on the screen, rows joined by one blank.
std::string joinedText(const std::vector<std::string>& rows) {
    std::string text;
    for (const auto& row : rows) {
        if (row.empty()) continue;
        if (!text.empty()) text += ' ';
        text += row;
    }
    return text;
}

TEST_F(WaitingTerminal, AnIdleMenuUsesNoProcessorTime) {
    installScreenImages();
    writeSettings();
    auto session = start();
    ASSERT_TRUE(reachMenu(*session)) << session->dump();
    pid_t pid = session->programPid();
    ASSERT_GT(pid, 0);
    std::this_thread::sleep_for(200ms);  // let the start settle
    long before = cpuTicks(pid);
    ASSERT_GE(before, 0);
    std::this_thread::sleep_for(2s);
    long after = cpuTicks(pid);
    // A wait that spins would take about 200 ticks in these two seconds, one that wakes every
    // millisecond two or three; a wait that sleeps until a key comes takes none.
    EXPECT_LE(after - before, 1) << "ticks used while idle: " << after - before;
    // And it is still waiting for a key, not gone.
    session->send("<Down>");
    EXPECT_TRUE(session->waitUntil([](const StyledScreen& s) { return menuSelectionIs(s, 2); })) << session->dump();
}

TEST_F(WaitingTerminal, ATooSmallTerminalGetsANoticeAndTheMenuComesBackWhenResized) {
    installScreenImages();
    writeSettings();
    auto session = start();
    ASSERT_TRUE(reachMenu(*session)) << session->dump();
    auto menu = session->screen();

    // The whole notice, however narrow the window: its rows read as one text.
    for (auto [cols, rows] : {std::pair{79, 25}, {80, 24}, {60, 20}, {40, 12}}) {
        SCOPED_TRACE(std::to_string(cols) + "x" + std::to_string(rows));
        session->resize(cols, rows);
        auto notice = "Dezidu needs a terminal of at least 80 columns by 25 rows. Please make this window larger; "
                      "the program carries on then. Now: " + std::to_string(cols) + " columns by " + std::to_string(rows) + " rows.";
        ASSERT_TRUE(session->waitUntil([&](const StyledScreen&) { return joinedText(session->screen()) == notice; }))
            << session->dump();
    }

    // Keys pressed while the notice is up are not acted on unseen: each rings the bell and is
    // dropped. The menu comes back, whole and as it was, at 80x25.
    int bellsBefore = session->bells();
    session->send("<Down>");
    ASSERT_TRUE(session->waitUntil([&](const StyledScreen&) { return session->bells() == bellsBefore + 1; }))
        << "bells: " << session->bells() - bellsBefore;
    session->send("<Enter>");
    ASSERT_TRUE(session->waitUntil([&](const StyledScreen&) { return session->bells() == bellsBefore + 2; }))
        << "bells: " << session->bells() - bellsBefore;
    session->resize(80, 25);
    ASSERT_TRUE(session->waitUntil([&](const StyledScreen&) { return session->screen() == menu; })) << session->dump();
    EXPECT_TRUE(menuSelectionIs(session->styledScreen(), 1));
    EXPECT_EQ(session->cursor(), std::make_pair(9, 1));
    EXPECT_EQ(session->exitStatus(), -1);

    // A terminal larger than 80x25 shows the screen in its top-left corner.
    session->resize(100, 30);
    session->send("<Down><Down>");
    ASSERT_TRUE(session->waitUntil([](const StyledScreen& s) { return menuSelectionIs(s, 3); })) << session->dump();
    EXPECT_EQ(session->screen(), menu);
}

}  // namespace
}  // namespace dezidu::testing
