// The keys of a real terminal as the program's key codes. Each key is pressed at the settings
// form's divider prompt, which keeps any key unchanged, and read back from the saved dezidu.cfg.
#include "terminal/terminal_fixture.hpp"

namespace dezidu::testing {
namespace {

using KeysTerminal = TerminalTest;

std::string ext(int scanCode) { return std::string{'\0', static_cast<char>(scanCode)}; }

struct KeyCase {
    const char* name;    // tmux key name, or "" to send `bytes`
    const char* bytes;
    std::string code;    // what the program must take it for
};

bool onScreen(TmuxSession& session, std::string_view text) { return session.waitFor(text, 0ms); }

// Presses the key at the divider prompt, saves, and gives the divider as dezidu.cfg now holds it.
std::string dividerAfterPressing(TmuxSession& session, const std::filesystem::path& folder, const KeyCase& key) {
    session.send("<Enter>");
    if (!session.waitFor("Select a number to edit")) return "(no form) " + session.dump();
    session.send("1");
    if (!session.waitFor("Enter first divider character")) return "(no prompt) " + session.dump();
    if (*key.name) session.sendKeyName(key.name);
    else session.sendBytes(key.bytes);
    bool redrawn = session.waitUntil([&](const StyledScreen&) {
        return !onScreen(session, "Enter first divider character") && onScreen(session, "Select a number to edit");
    });
    if (!redrawn) return "(the key did not come) " + session.dump();
    session.send("S");
    if (!session.waitFor("Edit Configuration")) return "(no menu) " + session.dump();
    auto settings = readFile(folder / "dezidu.cfg");
    return settings.substr(0, settings.find("\r\n", 1));
}

void pressEach(TmuxSession& session, const std::filesystem::path& folder, const std::vector<KeyCase>& keys) {
    for (const auto& key : keys) {
        SCOPED_TRACE(*key.name ? key.name : "bytes");
        EXPECT_EQ(dividerAfterPressing(session, folder, key), key.code);
    }
}

TEST_F(KeysTerminal, FunctionCursorAndEditingKeysGiveTheirPcCodes) {
    installScreenImages();
    writeSettings();
    auto session = start();
    ASSERT_TRUE(reachMenu(*session)) << session->dump();
    pressEach(*session, folder.path(),
              {{"F1", "", ext(59)},    {"F2", "", ext(60)},    {"F3", "", ext(61)},   {"F4", "", ext(62)},
               {"F5", "", ext(63)},    {"F6", "", ext(64)},    {"F7", "", ext(65)},   {"F8", "", ext(66)},
               {"F9", "", ext(67)},    {"F10", "", ext(68)},   {"Home", "", ext(71)}, {"Up", "", ext(72)},
               {"PPage", "", ext(73)}, {"Left", "", ext(75)},  {"Right", "", ext(77)}, {"End", "", ext(79)},
               {"Down", "", ext(80)},  {"NPage", "", ext(81)}, {"IC", "", ext(82)},   {"DC", "", ext(83)}});
}

TEST_F(KeysTerminal, ControlKeysBackspaceAndTypedCharacters) {
    installScreenImages();
    writeSettings();
    auto session = start();
    ASSERT_TRUE(reachMenu(*session)) << session->dump();
    pressEach(*session, folder.path(),
              {
                  {"BSpace", "", "\b"},          // the terminal sends 127
                  {"", "\x08", "\b"},            // or 8
                  {"Tab", "", "\t"},
                  {"Enter", "", "\r"},
                  {"Escape", "", "\x1b"},        // alone, it comes as Esc
                  {"C-y", "", "\x19"},
                  {"C-u", "", "\x15"},
                  {"", "a", "a"},                // kept as typed: not upper-cased
                  {"", "~", "~"},
                  {"", "\xC3\xA9", "\x82"},      // é typed in UTF-8 is its CP437 byte
                  {"", "\xE2\x95\x90", "\xCD"},  // and so is ═
              });
}

TEST_F(KeysTerminal, KeypadKeysGiveTheCodesOfTheirGreyTwins) {
    installScreenImages();
    writeSettings();
    auto session = start("xterm-256color");  // its description names the keypad's keys
    ASSERT_TRUE(reachMenu(*session)) << session->dump();
    pressEach(*session, folder.path(),
              {{"KP7", "", ext(71)}, {"KP9", "", ext(73)}, {"KP5", "", ext(76)}, {"KP1", "", ext(79)},
               {"KP3", "", ext(81)}, {"KPEnter", "", "\r"}});
}

}  // namespace
}  // namespace dezidu::testing
