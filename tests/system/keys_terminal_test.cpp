// The keys of a real terminal as the program's key codes. The program's own front end runs alone
// in tmux (the key_echo tool) and writes each key code it reads to a file, which the tests read
// back: function and editing keys, the characters of the locale, bytes that are no character,
// characters without a CP437 byte, and escape sequences that the link splits.
#include <sys/stat.h>

#include <fstream>
#include <sstream>
#include <thread>

#include "system/terminal_fixture.hpp"

namespace dezidu::testing {
namespace {

std::string ext(int scanCode) { return std::string{'\0', static_cast<char>(scanCode)}; }

struct KeyCase {
    const char* name;    // tmux key name, or "" to send `bytes`
    const char* bytes;
    std::string code;    // what the program must take it for
};

class KeysTerminal : public TerminalTest {
protected:
    // The key echo in a terminal of type `term` and the locale `locale`; `escDelay` (when not
    // empty) is put in ESCDELAY.
    std::unique_ptr<TmuxSession> startEcho(std::string term = "tmux-256color", std::string locale = "C.UTF-8",
                                           std::string escDelay = {}) {
        std::string program = KEY_ECHO_PROGRAM;
        if (!escDelay.empty()) {
            auto script = folder.path() / "echo.sh";
            writeFile(script, "#!/bin/sh\nESCDELAY=" + escDelay + " exec '" + program + "'\n");
            ::chmod(script.c_str(), 0755);
            program = script.string();
        }
        auto session = std::make_unique<TmuxSession>(folder.path(), std::move(term), std::move(locale), program);
        EXPECT_TRUE(session->waitFor("key echo ready")) << session->dump();
        return session;
    }

    // Every key code read so far.
    std::vector<std::string> codes() {
        std::ifstream in(folder.path() / "keys.out");
        std::vector<std::string> keys;
        for (std::string line; std::getline(in, line);) {
            std::istringstream bytes(line);
            std::string key;
            for (unsigned byte; bytes >> std::hex >> byte;) key += static_cast<char>(byte);
            keys.push_back(key);
        }
        return keys;
    }

    // Waits until `count` key codes have been read; gives them all.
    std::vector<std::string> codesOnce(std::size_t count) {
        auto deadline = std::chrono::steady_clock::now() + 10s;
        for (;;) {
            auto keys = codes();
            if (keys.size() >= count || std::chrono::steady_clock::now() >= deadline) return keys;
            std::this_thread::sleep_for(20ms);
        }
    }

    // Presses one key and gives the codes it brought.
    std::vector<std::string> press(TmuxSession& session, const KeyCase& key, std::size_t expected = 1) {
        auto before = codes().size();
        if (*key.name) session.sendKeyName(key.name);
        else session.sendBytes(key.bytes);
        auto after = codesOnce(before + expected);
        return {after.begin() + static_cast<std::ptrdiff_t>(std::min(before, after.size())), after.end()};
    }

    // The bells rung so far, once `expected` have come (the terminal's output reaches the count a
    // moment after the keys that rang them) and a little time has shown that no more follow.
    int bellsOnce(TmuxSession& session, int expected) {
        auto deadline = std::chrono::steady_clock::now() + 5s;
        while (session.bells() < expected && std::chrono::steady_clock::now() < deadline) std::this_thread::sleep_for(20ms);
        std::this_thread::sleep_for(100ms);
        return session.bells();
    }

    void pressEach(TmuxSession& session, const std::vector<KeyCase>& keys) {
        for (const auto& key : keys) {
            SCOPED_TRACE(*key.name ? key.name : key.bytes);
            EXPECT_EQ(press(session, key), std::vector<std::string>{key.code});
        }
    }
};

TEST_F(KeysTerminal, FunctionCursorAndEditingKeysGiveTheirPcCodes) {
    auto session = startEcho();
    pressEach(*session,
              {{"F1", "", ext(59)},    {"F2", "", ext(60)},    {"F3", "", ext(61)},   {"F4", "", ext(62)},
               {"F5", "", ext(63)},    {"F6", "", ext(64)},    {"F7", "", ext(65)},   {"F8", "", ext(66)},
               {"F9", "", ext(67)},    {"F10", "", ext(68)},   {"Home", "", ext(71)}, {"Up", "", ext(72)},
               {"PPage", "", ext(73)}, {"Left", "", ext(75)},  {"Right", "", ext(77)}, {"End", "", ext(79)},
               {"Down", "", ext(80)},  {"NPage", "", ext(81)}, {"IC", "", ext(82)},   {"DC", "", ext(83)}});
}

TEST_F(KeysTerminal, ControlKeysBackspaceAndTypedCharacters) {
    auto session = startEcho();
    pressEach(*session,
              {
                  {"BSpace", "", "\b"},          // the terminal sends 127
                  {"", "\x08", "\b"},            // or 8
                  {"Tab", "", "\t"},
                  {"Enter", "", "\r"},
                  {"C-y", "", "\x19"},
                  {"C-u", "", "\x15"},
                  {"", "a", "a"},                // kept as typed: not upper-cased
                  {"", "~", "~"},
                  // Typed in UTF-8, the characters of CP437 come as their bytes.
                  {"", "\xC3\xA9", "\x82"},      // é
                  {"", "\xC3\xBC", "\x81"},      // ü
                  {"", "\xC3\x9F", "\xE1"},      // ß
                  {"", "\xC2\xBD", "\xAB"},      // ½
                  {"", "\xE2\x96\x91", "\xB0"},  // ░
                  {"", "\xE2\x95\x90", "\xCD"},  // ═
              });
}

TEST_F(KeysTerminal, KeypadKeysGiveTheCodesOfTheirGreyTwins) {
    auto session = startEcho("xterm-256color");  // its description names the keypad's keys
    pressEach(*session, {{"KP7", "", ext(71)}, {"KP9", "", ext(73)}, {"KP5", "", ext(76)}, {"KP1", "", ext(79)},
                         {"KP3", "", ext(81)}, {"KPEnter", "", "\r"}});
}

// A byte that begins no character of the locale rings the bell and costs only itself: the keys
// after it come at once, Enter and Esc among them.
TEST_F(KeysTerminal, ABadByteCostsOnlyItselfInBothLocales) {
    const struct {
        const char* locale;
        const char* bytes;
        int bells;
    } cases[] = {
        {"C.UTF-8", "\xFF", 1},
        {"C.UTF-8", "\xC0\xAF", 2},      // an overlong form: two bytes that begin nothing
        {"C.UTF-8", "\xE2\x82", 1},      // a character cut short
        {"C.UTF-8", "\xED\xA0\x80", 3},  // a surrogate
        {"C.UTF-8", "\x80", 1},          // a continuation with no start
        {"C", "\xE9", 1},                // the C locale has only ASCII
        {"C", "\xFF\xFE", 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.locale) + " " + ::testing::PrintToString(std::string(c.bytes)));
        auto session = startEcho("tmux-256color", c.locale);
        session->sendBytes(std::string(c.bytes) + "ab\r");
        EXPECT_EQ(codesOnce(3), (std::vector<std::string>{"a", "b", "\r"}));
        EXPECT_EQ(bellsOnce(*session, c.bells), c.bells);
        session->sendBytes("\x1b");
        EXPECT_EQ(codesOnce(4).back(), "\x1b");
    }
}

// A character that CP437 has not is no key: the bell rings, and nothing reaches the program.
TEST_F(KeysTerminal, ACharacterWithoutACp437ByteRingsTheBell) {
    auto session = startEcho();
    int bells = 0;
    for (const char* character : {"\xE2\x82\xAC", "\xF0\x9F\x98\x80", "\xC5\x91"}) {  // €, 😀, ő
        SCOPED_TRACE(character);
        auto before = codes().size();
        session->sendBytes(std::string(character) + "x");
        auto after = codesOnce(before + 1);
        EXPECT_EQ(std::vector<std::string>(after.begin() + static_cast<std::ptrdiff_t>(before), after.end()),
                  std::vector<std::string>{"x"});
        ++bells;
        EXPECT_EQ(bellsOnce(*session, bells), bells);
    }
}

// Over a slow link the Esc of a key's sequence may come alone, the rest some time later: within
// the escape delay they are one key. A lone Esc is Esc, and a key typed after it is its own.
TEST_F(KeysTerminal, AnEscapeSequenceSplitByTheLinkIsStillOneKey) {
    auto session = startEcho();
    session->sendBytes("\x1b");
    std::this_thread::sleep_for(60ms);
    session->sendBytes("[A");
    EXPECT_EQ(codesOnce(1), std::vector<std::string>{ext(72)});

    session->sendBytes("\x1b");
    EXPECT_EQ(codesOnce(2).back(), "\x1b");
    session->sendBytes("\x1b");
    std::this_thread::sleep_for(100ms);
    session->sendBytes("x");
    auto keys = codesOnce(4);
    EXPECT_EQ(std::vector<std::string>(keys.begin() + 2, keys.end()), (std::vector<std::string>{"\x1b", "x"}));
    // Alt and a key come in one burst: one key, no Esc.
    session->sendBytes("\x1bx");
    EXPECT_EQ(codesOnce(5).back(), ext(45));
    EXPECT_EQ(codes().size(), 5u);
}

TEST_F(KeysTerminal, EscdelaySetsTheTimeForTheRestOfASequence) {
    // 20 ms: the same split sequence is a lone Esc and two typed characters.
    auto session = startEcho("tmux-256color", "C.UTF-8", "20");
    session->sendBytes("\x1b");
    std::this_thread::sleep_for(150ms);
    session->sendBytes("[A");
    EXPECT_EQ(codesOnce(3), (std::vector<std::string>{"\x1b", "[", "A"}));
}

}  // namespace
}  // namespace dezidu::testing
