// The editor's error trap: the message for each error, the tone, the wait for a key straight from
// the keyboard, the screen put back, and the editor going on after the step that failed.
#include "editor/error_trap.hpp"

#include "editor_fixture.hpp"
#include "platform/machine/sound.hpp"
#include "recording_front_end.hpp"

namespace dezidu::testing {
namespace {

const ToneRecord kErrorTone{50, ticks(5)};

class ErrorTrapTest : public ::testing::Test {
protected:
    TemporaryFolder folder;
    RecordingFrontEnd terminal;
    Platform machine{terminal};
    KeyReader keys{machine.keyboard};

    ErrorTrapTest() { machine.console.setColour(11, 0); }

    // Every cell different, blinking ones among them.
    void fillScreen() {
        for (int row = 1; row <= 25; ++row)
            for (int col = 1; col <= 80; ++col)
                machine.screen.setCell(row, col, {static_cast<std::uint8_t>(row * 3 + col), static_cast<std::uint8_t>(row * 11 + col)});
    }
    // A key that the handler's wait shows the screen for before it comes.
    void keyAfterAPause(std::string_view script) {
        terminal.inner.changeLocks({});
        terminal.inner.type(script);
    }
};

TEST_F(ErrorTrapTest, MessagesByNumber) {
    const struct {
        int number, location;
        std::string message;
    } cases[] = {
        {53, 1, "FILE NOT ACCESSABLE"},
        {76, 1, "PATH NOT FOUND"},
        {52, 1, "IMPROPER FILE LOGIC"},
        {61, 1, "DISK IS FULL"},
        {70, 1, "FILE LOCK"},
        {73, 1, "ADVANCED FEATURE UNNAVAILABLE"},
        {5, 1, "ILLEGAL FUNCTION CALL"},
        {51, 123, "ERROR 51 AT PGM-CTR 123"},
        {15, 300, "ERROR 15 AT PGM-CTR 300"},
        {0, 0, "ERROR 0 AT PGM-CTR 0"},
    };
    for (const auto& c : cases) EXPECT_EQ(errorMessage(c.number, c.location), c.message);
}

TEST_F(ErrorTrapTest, TheMessageIsShownCentredAndAnyKeyPutsTheScreenBack) {
    for (auto key : {"x", "<F5>", "<Esc>"}) {
        SCOPED_TRACE(key);
        fillScreen();
        machine.console.locate(7, 33);
        auto before = machine.screen;
        keys.PushKeys("ab");
        terminal.frames.clear();
        keyAfterAPause(key);
        EditorErrorHandler(machine, 53, 1);

        ASSERT_FALSE(terminal.frames.empty());
        EXPECT_EQ(terminal.messages(), std::vector<std::string>{"FILE NOT ACCESSABLE"});
        const auto& shown = terminal.frames.back();
        EXPECT_EQ(shown.rowText(15).substr(30, 19), "FILE NOT ACCESSABLE");
        EXPECT_EQ(shown.cell(15, 30), (Cell{' ', makeAttr(11, 0)}));
        EXPECT_EQ(shown.cell(15, 50), (Cell{' ', makeAttr(11, 0)}));
        EXPECT_EQ(shown.cell(14, 20).ch, 213);
        EXPECT_EQ(shown.cell(17, 61).attr, 8);
        EXPECT_EQ(shown.cell(17, 61).ch, before.cell(17, 61).ch);

        EXPECT_EQ(machine.screen, before);
        EXPECT_EQ(machine.console.cursor(), (ScreenPos{7, 33}));
        EXPECT_EQ(terminal.inner.keysLeft(), 0u);
        EXPECT_EQ(keys.pendingKeys(), "ab");  // keys waiting for the editor stay waiting
        keys.GetKey();
        keys.GetKey();
    }
    EXPECT_EQ(terminal.inner.tones(), std::vector<ToneRecord>(3, kErrorTone));
}

TEST_F(ErrorTrapTest, TheStepAfterAFailureRuns) {
    ErrorTrap trap(machine);
    std::vector<int> ran;
    terminal.inner.type("k");
    bool first = trap.step(7, [&] {
        ran.push_back(1);
        throw PlatformError(err::fileNotFound, "test");
        ran.push_back(2);  // the rest of a failed step is abandoned
    });
    bool second = trap.step(8, [&] { ran.push_back(3); });
    EXPECT_FALSE(first);
    EXPECT_TRUE(second);
    EXPECT_EQ(ran, (std::vector<int>{1, 3}));
    EXPECT_EQ(trap.reports(), 1);
}

// Enough text that the screen the trap saves (4,000 bytes) is no longer than the longest string.
const std::string kBulk = numberedLines(500);

TEST_F(ErrorTrapTest, AnUnknownErrorInsideTheEditorShowsWhereItHappened) {
    // The text may not grow: typing fails with error 15, the editor goes on.
    auto p = bulletinParameters("abc\r\n" + kBulk);
    machine.longestString = p.text.size();
    keyAfterAPause("x");  // typed, fails
    keyAfterAPause("k");  // the key that takes the message away
    terminal.inner.type("<Esc>");
    EditText(machine, keys, p);
    EXPECT_EQ(terminal.messages(), (std::vector<std::string>{"ERROR 15 AT PGM-CTR " + std::to_string(step_at::command)}));
    EXPECT_EQ(p.text, "abc\r\n" + kBulk);
    EXPECT_EQ(p.editCode, edit_code::abandoned);
    EXPECT_EQ(p.cursorCol, 2);
    EXPECT_EQ(terminal.inner.tones(), std::vector<ToneRecord>{kErrorTone});
}

TEST_F(ErrorTrapTest, EditsThatWouldMakeAStringTooLongAreSkipped) {
    const std::string longLine(4000, 'q');
    const struct {
        const char* name;
        std::string text;
        std::string keys;
        std::size_t room;  // how far the text may still grow
        std::string expected;
        int messages;
    } cases[] = {
        {"typing", "abc\r\n" + kBulk, "x", 0, "abc\r\n" + kBulk, 1},
        {"typing just fits", "abc\r\n" + kBulk, "x", 1, "xabc\r\n" + kBulk, 0},
        {"padding beyond the end", "ab\r\n" + kBulk, "<End><Right><Right>x", 2, "ab\r\n" + kBulk, 1},
        {"enter", "abc\r\n" + kBulk, "<Enter>", 1, "abc\r\n" + kBulk, 1},
        {"a wrap", std::string(71, 'a') + " \r\n" + kBulk, "<End>b", 1, std::string(71, 'a') + " \r\n" + kBulk, 1},
        {"the undo stack", longLine + "\r\n", "<^Y>", 0, longLine + "\r\n", 1},
        {"undo into the text", "abc\r\n" + kBulk, "<^Y>x<^U>", 0, "x" + kBulk, 1},
        {"tabs on entry", "a\tb\r\n" + kBulk, "", 2, "a\tb\r\n" + kBulk, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        RecordingFrontEnd front;
        Platform box(front);
        KeyReader reader(box.keyboard);
        auto p = bulletinParameters(c.text);
        box.longestString = p.text.size() + c.room;
        front.inner.changeLocks({});
        for (const auto& key : splitKeys(parseKeyScript(c.keys))) {
            front.inner.pressKeys(key);
            front.inner.changeLocks({});  // shows any message
        }
        front.inner.type("<Esc><Esc>");
        EditText(box, reader, p);
        EXPECT_EQ(p.text, c.expected);
        EXPECT_EQ(front.messages().size(), static_cast<std::size_t>(c.messages));
        for (const auto& message : front.messages()) EXPECT_EQ(message.substr(0, 9), "ERROR 15 ");
    }
}

TEST_F(ErrorTrapTest, AFailureWhileTheTrapRunsIsNotCaughtAgain) {
    // No room even for the saved screen: the trap's own first step fails, and that failure
    // leaves the editor.
    auto p = bulletinParameters("abc\r\n");
    machine.longestString = p.text.size();
    terminal.inner.type("xyz<Esc>");
    try {
        EditText(machine, keys, p);
        FAIL() << "the editor returned";
    } catch (const PlatformError& error) {
        EXPECT_EQ(error.number(), err::stringTooLong);
    }
    EXPECT_EQ(terminal.inner.keysLeft(), 3u);
    EXPECT_EQ(p.text, "abc\r\n");
}

}  // namespace
}  // namespace dezidu::testing
