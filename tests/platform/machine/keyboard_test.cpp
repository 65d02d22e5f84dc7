// The keyboard (poll, waits, lock states), key scripts and the headless front end.
#include "platform/machine/keyboard.hpp"

#include <stdexcept>

#include "platform/machine/key_codes.hpp"
#include "support/test_machine.hpp"

namespace dezidu::testing {
namespace {

using KeyboardTest = MachineTest;

TEST_F(KeyboardTest, PollGivesOneKeyAtOnceOrNothingWithoutWaiting) {
    EXPECT_EQ(machine.keyboard.poll(), "");
    terminal.type("a<F2>");
    EXPECT_EQ(machine.keyboard.poll(), "a");
    EXPECT_EQ(machine.keyboard.poll(), extendedKey(scan::F2));
    EXPECT_EQ(machine.keyboard.poll(), "");
    EXPECT_EQ(terminal.waits(), 0);
}

TEST_F(KeyboardTest, WaitForKeyWaitsInTheFrontEndAndShowsTheScreenFirst) {
    machine.console.print("waiting");
    terminal.type("x");
    EXPECT_EQ(machine.keyboard.waitForKey(), "x");
    // The key was there at once: no wait was needed.
    EXPECT_EQ(terminal.waits(), 0);

    EXPECT_THROW(machine.keyboard.waitForKey(), ScriptExhausted);
    EXPECT_EQ(terminal.waits(), 1);
    EXPECT_EQ(terminal.row(1), "waiting");
}

TEST_F(KeyboardTest, AKeyThatArrivesDuringAWaitIsHandedOutOnceByTheNextPoll) {
    terminal.changeLocks({true, false, false});
    terminal.type("k");
    // The lock change stands first: a poll does not pass it, a wait takes it and wakes.
    EXPECT_EQ(machine.keyboard.poll(), "");
    machine.keyboard.waitForInput();
    EXPECT_EQ(terminal.waits(), 1);
    EXPECT_TRUE(machine.keyboard.lockStates().caps);
    machine.keyboard.waitForInput();
    EXPECT_EQ(terminal.waits(), 2);
    // The key read by the wait is kept; a further wait does not block while it is there.
    machine.keyboard.waitForInput();
    EXPECT_EQ(terminal.waits(), 2);
    EXPECT_EQ(machine.keyboard.poll(), "k");
    EXPECT_EQ(machine.keyboard.poll(), "");
}

TEST_F(KeyboardTest, WaitForKeySleepsThroughLockChangesWithoutSpinning) {
    terminal.changeLocks({false, true, false});
    terminal.changeLocks({false, true, true});
    terminal.type("q");
    EXPECT_EQ(machine.keyboard.waitForKey(), "q");
    EXPECT_EQ(terminal.waits(), 2);  // one for each lock change; the key was then there at once
    EXPECT_EQ(machine.keyboard.lockStates(), (LockStates{true, false, true, true}));
}

TEST_F(KeyboardTest, AWaitWakesNowAndThenWhereLocksChangeSilently) {
    terminal.setLockFlagsChangeSilently(true);
    terminal.type("z");
    EXPECT_EQ(machine.keyboard.waitForKey(), "z");
    EXPECT_THROW(machine.keyboard.waitForKey(), ScriptExhausted);
    EXPECT_EQ(terminal.waits(), 1);
}

TEST_F(KeyboardTest, InsertIsOnAtStartAndEveryInsKeyTogglesIt) {
    EXPECT_TRUE(machine.keyboard.lockStates().insert);
    terminal.type("<Ins>a<Ins>");
    EXPECT_EQ(machine.keyboard.poll(), extendedKey(scan::Ins));
    EXPECT_FALSE(machine.keyboard.lockStates().insert);
    EXPECT_EQ(machine.keyboard.poll(), "a");
    EXPECT_FALSE(machine.keyboard.lockStates().insert);
    EXPECT_EQ(machine.keyboard.waitForKey(), extendedKey(scan::Ins));
    EXPECT_TRUE(machine.keyboard.lockStates().insert);

    // A key taken through a wait toggles it exactly once too.
    terminal.changeLocks({});
    terminal.type("<Ins>");
    EXPECT_EQ(machine.keyboard.waitForKey(), extendedKey(scan::Ins));
    EXPECT_FALSE(machine.keyboard.lockStates().insert);
}

TEST_F(KeyboardTest, CapsNumAndScrollLockComeFromTheFrontEnd) {
    const LockFlags cases[] = {{true, false, false}, {false, true, false}, {false, false, true}, {true, true, true}, {}};
    for (const auto& flags : cases) {
        terminal.setLockFlags(flags);
        auto states = machine.keyboard.lockStates();
        EXPECT_EQ(states.caps, flags.caps);
        EXPECT_EQ(states.num, flags.num);
        EXPECT_EQ(states.scroll, flags.scroll);
        EXPECT_TRUE(states.insert);
    }
}

TEST(HeadlessFrontEnd, ABusyLoopOfPollsFailsInsteadOfHanging) {
    HeadlessFrontEnd terminal;
    EXPECT_THROW(
        for (;;) terminal.readKey(Microseconds{0}), std::logic_error);
}

TEST(HeadlessFrontEnd, ALockChangeStepWakesAWaitWithoutAKey) {
    HeadlessFrontEnd terminal;
    terminal.changeLocks({false, true, false});
    terminal.type("a");
    EXPECT_EQ(terminal.keysLeft(), 2u);
    EXPECT_EQ(terminal.readKey(Microseconds{0}), "");  // a poll leaves the step where it is
    EXPECT_FALSE(terminal.lockFlags().num);
    EXPECT_EQ(terminal.readKey(std::nullopt), "");
    EXPECT_TRUE(terminal.lockFlags().num);
    EXPECT_EQ(terminal.readKey(Microseconds{0}), "a");
    EXPECT_THROW(terminal.readKey(Microseconds{100'000}), ScriptExhausted);
}

TEST(HeadlessFrontEnd, RecordsSoundsAndTime) {
    HeadlessFrontEnd terminal;
    Platform machine{terminal};
    machine.sound.beep();
    machine.sound.tone(50, 5);
    EXPECT_EQ(terminal.bells(), 1);
    ASSERT_EQ(terminal.tones().size(), 1u);
    EXPECT_EQ(terminal.tones()[0].hertz, 50);
    // 8 ticks of pause after the beep and 5 ticks of tone, a tick being 1/18.2 s.
    EXPECT_NEAR(static_cast<double>(terminal.tones()[0].duration.count()), 5e6 / 18.2, 1);
    EXPECT_NEAR(static_cast<double>(terminal.elapsed().count()), 13e6 / 18.2, 2);
}

TEST(KeyScript, NamesAndBytesBecomeKeyCodes) {
    const struct {
        const char* script;
        std::string codes;
    } cases[] = {
        {"abc", "abc"},
        {"<Enter><Esc><Tab><BS>", "\r\x1b\t\b"},
        {"<lt>F2>", "<F2>"},
        {"<F1><F10>", std::string("\0;\0D", 4)},
        {"<Up><Down><Left><Right>", std::string("\0H\0P\0K\0M", 8)},
        {"<Home><End><PgUp><PgDn><Ins><Del>", std::string("\0G\0O\0I\0Q\0R\0S", 12)},
        {"<^A><^Y><^U><^Z>^A", "\x01\x19\x15\x1a^A"},
        {"<x41><xff><x00>", std::string("A\xff\0", 3)},
        {"", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.script);
        EXPECT_EQ(parseKeyScript(c.script), c.codes);
    }
}

TEST(KeyScript, UnknownOrUnclosedNamesAreRefused) {
    for (const char* script : {"<Nope>", "<F11>", "<F2", "a<", "<>"}) {
        SCOPED_TRACE(script);
        EXPECT_THROW(parseKeyScript(script), std::invalid_argument);
    }
}

TEST(KeyScript, SplitKeysKeepsExtendedKeysWhole) {
    auto keys = splitKeys(parseKeyScript("a<F2>\x01<Up>"));
    std::vector<std::string> expected = {"a", extendedKey(scan::F2), "\x01", extendedKey(scan::Up)};
    EXPECT_EQ(keys, expected);
    // A NUL at the very end has no scan code to go with it and stays a key of its own.
    EXPECT_EQ(splitKeys(std::string("x\0", 2)), (std::vector<std::string>{"x", std::string(1, '\0')}));
    EXPECT_TRUE(isExtendedKey(extendedKey(scan::Del)));
    EXPECT_FALSE(isExtendedKey("ab"));
}

}  // namespace
}  // namespace dezidu::testing
