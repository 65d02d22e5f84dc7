// Keyboard line input: a line typed at the cursor, echoed as it comes.
#include "platform/machine/line_input.hpp"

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

}  // namespace dezidu
