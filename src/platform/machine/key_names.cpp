// Key scripts: the readable notation tests and tools use for a run of keys.
#include <stdexcept>

#include "platform/machine/key_codes.hpp"

namespace dezidu {

namespace {

struct NamedKey {
    std::string_view name;
    std::string code;
};

// Center and ShiftTab have scan codes but no entry here, so a script that names them ends in the
// exception of codeForName.
const NamedKey kNamedKeys[] = {
    {"Enter", "\r"}, {"Esc", "\x1b"}, {"Tab", "\t"}, {"BS", "\b"}, {"lt", "<"},
    {"Del", extendedKey(scan::Del)}, {"Ins", extendedKey(scan::Ins)},
    {"Home", extendedKey(scan::Home)}, {"End", extendedKey(scan::End)},
    {"PgUp", extendedKey(scan::PgUp)}, {"PgDn", extendedKey(scan::PgDn)},
    {"Up", extendedKey(scan::Up)}, {"Down", extendedKey(scan::Down)},
    {"Left", extendedKey(scan::Left)}, {"Right", extendedKey(scan::Right)},
    {"F1", extendedKey(scan::F1)}, {"F2", extendedKey(scan::F2)}, {"F3", extendedKey(scan::F3)},
    {"F4", extendedKey(scan::F4)}, {"F5", extendedKey(scan::F5)}, {"F6", extendedKey(scan::F6)},
    {"F7", extendedKey(scan::F7)}, {"F8", extendedKey(scan::F8)}, {"F9", extendedKey(scan::F9)},
    {"F10", extendedKey(scan::F10)},
};

std::string codeForName(std::string_view name) {
    for (const auto& key : kNamedKeys)
        if (key.name == name) return key.code;
    // Control keys are the letter's place in the alphabet: ^A gives 1 and ^Z gives 26, so ^M gives
    // the same byte 13 as Enter. Only capitals match; ^a falls through to the exception.
    if (name.size() == 2 && name[0] == '^' && name[1] >= 'A' && name[1] <= 'Z')
        return std::string(1, static_cast<char>(name[1] - 'A' + 1));
    // Two digits in base 16: x41 gives byte 65, the letter A. The result is always a single byte,
    // so an extended key can also be spelt as two names, <x00><x3b> for F1.
    if (name.size() == 3 && name[0] == 'x')
        return std::string(1, static_cast<char>(std::stoi(std::string(name.substr(1)), nullptr, 16)));
    throw std::invalid_argument("unknown key name <" + std::string(name) + ">");
}

}  // namespace

std::string parseKeyScript(std::string_view script) {
    std::string codes;
    for (std::size_t i = 0; i < script.size(); ++i) {
        if (script[i] != '<') {
            codes += script[i];
            continue;
        }
        auto close = script.find('>', i);
        if (close == std::string_view::npos) throw std::invalid_argument("unclosed < in key script");
        codes += codeForName(script.substr(i + 1, close - i - 1));
        // Leaves i on the closing bracket, and the loop's own step then passes it. In
        // "Hello<Enter>" i goes from 5 to 11, and the next round starts at 12.
        i = close;
    }
    return codes;
}

std::vector<std::string> splitKeys(std::string_view codes) {
    std::vector<std::string> keys;
    for (std::size_t i = 0; i < codes.size(); ++i) {
        // A NUL takes the byte after it along as its scan code. A NUL at the very end has no
        // partner and becomes a key of one byte.
        std::size_t length = (codes[i] == '\0' && i + 1 < codes.size()) ? 2 : 1;
        keys.emplace_back(codes.substr(i, length));
        i += length - 1;
    }
    return keys;
}

}  // namespace dezidu
