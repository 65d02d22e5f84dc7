// Keyboard line input and the field rules for what it read.
#include "platform/machine/line_input.hpp"

#include <cmath>
#include <cstdlib>
#include <vector>

#include "platform/machine/console.hpp"
#include "platform/machine/key_codes.hpp"
#include "platform/machine/keyboard.hpp"

namespace dezidu {

namespace {

struct Echoed {
    ScreenPos at;
    int scrolls;  // the console's scroll count when it was written
};

bool isTypedCharacter(const std::string& key) {
    if (key.size() != 1) return false;
    auto byte = static_cast<unsigned char>(key[0]);
    return byte >= 32 && byte != 127;
}

// The cell the character just printed went to: the one before the cursor, or the cursor's own
// cell when the character filled the bottom-right cell and the move to the next row is held.
// (Where the cursor stood before printing does not say it: a held move scrolls first.)
ScreenPos echoedAt(const Console& console) {
    auto pos = console.cursor();
    if (console.moveHeld()) return pos;
    if (pos.col > 1) return {pos.row, pos.col - 1};
    return {pos.row - 1, kScreenCols};
}

// Blanks out the last echoed character and puts the cursor where it stood.
void unechoLast(Console& console, ScreenMemory& screen, std::vector<Echoed>& echoed) {
    auto last = echoed.back();
    echoed.pop_back();
    int row = last.at.row - (console.scrollCount() - last.scrolls);
    if (row < 1) return;
    screen.setCell(row, last.at.col, {' ', console.attribute()});
    console.locate(row, last.at.col);
}

}  // namespace

std::string readKeyboardLine(Console& console, Keyboard& keyboard) {
    std::string line;
    std::vector<Echoed> echoed;
    for (;;) {
        auto key = keyboard.waitForKey();
        if (key == "\r") {
            console.lineEnd();
            return line;
        }
        bool eraseOne = key == "\b" || key == extendedKey(scan::Left);
        if ((eraseOne || key == "\x1b") && !line.empty()) {
            do {
                line.pop_back();
                unechoLast(console, console.screen(), echoed);
            } while (key == "\x1b" && !line.empty());
            continue;
        }
        if (isTypedCharacter(key) && line.size() < kLongestInputLine) {
            console.print(key);
            echoed.push_back({echoedAt(console), console.scrollCount()});
            line += key;
        }
    }
}

double numberAtStart(std::string_view text) {
    std::size_t i = 0;
    while (i < text.size() && text[i] == ' ') ++i;
    std::string number;
    auto take = [&](auto accept) {
        while (i < text.size() && accept(text[i])) number += text[i++];
    };
    auto isDigit = [](char c) { return c >= '0' && c <= '9'; };
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) number += text[i++];
    take(isDigit);
    if (i < text.size() && text[i] == '.') {
        number += text[i++];
        take(isDigit);
    }
    bool hasDigits = number.find_first_of("0123456789") != std::string::npos;
    if (!hasDigits) return 0;
    if (i < text.size() && (text[i] == 'E' || text[i] == 'e' || text[i] == 'D' || text[i] == 'd')) {
        std::size_t mark = i;
        std::string exponent = "e";
        ++i;
        if (i < text.size() && (text[i] == '+' || text[i] == '-')) exponent += text[i++];
        std::size_t digitsFrom = i;
        while (i < text.size() && isDigit(text[i])) exponent += text[i++];
        if (i > digitsFrom) number += exponent;
        else i = mark;
    }
    return std::strtod(number.c_str(), nullptr);
}

long long roundToWhole(double value) { return static_cast<long long>(std::nearbyint(value)); }

namespace {
std::string_view skipBlanksAndTabs(std::string_view line) {
    auto start = line.find_first_not_of(" \t");
    return start == std::string_view::npos ? std::string_view{} : line.substr(start);
}
}  // namespace

double numberField(std::string_view line) {
    auto field = skipBlanksAndTabs(line);
    return numberAtStart(field.substr(0, field.find(',')));
}

std::string textField(std::string_view line) {
    auto field = skipBlanksAndTabs(line);
    if (!field.empty() && field[0] == '"') {
        auto close = field.find('"', 1);
        return std::string(field.substr(1, close == std::string_view::npos ? close : close - 1));
    }
    return std::string(field.substr(0, field.find(',')));
}

}  // namespace dezidu
