// The editor on a random text and a random key sequence, in the window of bulletin composition.
// The input is split: two bytes give the length of the text, which follows; the rest are keys.
// A byte from 0x80 to 0x80 + the table's size is a key of the dispatch table (the movement keys,
// F2, F5, Ins, Del...), any other byte is that key itself. Esc ends the session when the keys run
// out. After the editor returns, its text ends in CR LF, the cursor stands in the window, the
// window is the caller's again, and a save by F2 wrote the text byte for byte.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

#include "editor/edit_text.hpp"
#include "fuzz_folder.hpp"
#include "headless/headless_front_end.hpp"
#include "platform/machine/key_codes.hpp"
#include "platform/machine/platform.hpp"
#include "shell/composition.hpp"
#include "toolkit/key_reader.hpp"

namespace {

using namespace dezidu;

using fuzzing::readWhole;

[[noreturn]] void fail(const std::string& what) { fuzzing::fail("editor", what); }

const std::string kTableKeys[] = {
    extendedKey(scan::Up),   extendedKey(scan::Down), extendedKey(scan::Left), extendedKey(scan::Right),
    extendedKey(scan::Home), extendedKey(scan::End),  extendedKey(scan::PgUp), extendedKey(scan::PgDn),
    extendedKey(scan::Ins),  extendedKey(scan::Del),  extendedKey(scan::F2),   extendedKey(scan::F5),
    extendedKey(scan::F1),   extendedKey(scan::ShiftTab),
};
constexpr std::size_t kMostKeys = 4096;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    dezidu::fuzzing::enterFuzzFolder();
    if (size < 2) return 0;
    std::size_t textLength = (data[0] | (data[1] << 8)) % (size - 1);
    std::string text(reinterpret_cast<const char*>(data) + 2, textLength);
    std::string keys;
    std::size_t keyCount = 0;
    for (std::size_t i = 2 + textLength; i < size && keyCount < kMostKeys; ++i, ++keyCount) {
        std::size_t table = static_cast<std::size_t>(data[i]) - 0x80;
        if (data[i] >= 0x80 && table < std::size(kTableKeys)) keys += kTableKeys[table];
        else if (data[i] == 0) keys += extendedKey(scan::F2);  // a lone NUL is no key code
        else keys += static_cast<char>(data[i]);
    }
    // Enough Esc keys to end the editor even when a failure's message takes some of them.
    keys += std::string(8, '\x1b');
    std::remove("DEZIDU.TMP");

    HeadlessFrontEnd terminal;
    terminal.pressKeys(keys);
    Platform machine(terminal);
    machine.console.setColour(11, 0);
    KeyReader reader(machine.keyboard);
    auto p = bulletinEditorParameters();
    p.text = text;
    try {
        EditText(machine, reader, p);
    } catch (const ScriptExhausted&) {
        fail("the editor did not end on Esc");
    }

    if (p.editCode != edit_code::saved && p.editCode != edit_code::abandoned) fail("the editor ended with code " + std::to_string(p.editCode));
    if (p.text.size() < 2 || p.text.compare(p.text.size() - 2, 2, "\r\n") != 0) fail("the text does not end in CR LF");
    if (p.topRow != 3 || p.leftCol != 2 || p.bottomRow != 24 || p.rightEdge != 78) fail("the window is not the caller's");
    if (p.cursorRow < p.topRow || p.cursorRow > p.bottomRow || p.cursorCol < p.leftCol || p.cursorCol > p.rightEdge)
        fail("the cursor is outside the window: row " + std::to_string(p.cursorRow) + ", column " + std::to_string(p.cursorCol));
    if (p.editCode == edit_code::saved && readWhole("DEZIDU.TMP") != p.text) fail("F2 did not write the text byte for byte");
    return 0;
}
