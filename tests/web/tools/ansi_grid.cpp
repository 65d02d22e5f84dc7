// The ANSI interpreter's cells of a file, for the tests of the web page: one line for each row,
// each of the 80 cells as four hex digits (its CP437 byte, then its attribute). --ice draws
// blink as bright backgrounds.
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>

#include "publish/readers/ansi_screen.hpp"

int main(int argc, char** argv) {
    bool ice = argc == 3 && std::string(argv[1]) == "--ice";
    if (argc != 2 && !ice) {
        std::fprintf(stderr, "usage: ansi_grid [--ice] FILE\n");
        return 2;
    }
    std::ifstream in(argv[argc - 1], std::ios::binary);
    if (!in) {
        std::perror(argv[argc - 1]);
        return 1;
    }
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    auto picture = dezidu::drawAnsi(bytes, {ice, true});
    for (int row = 1; row <= picture.rows; ++row) {
        for (int col = 1; col <= dezidu::kAnsiColumns; ++col) {
            auto cell = picture.cell(row, col);
            std::printf("%02x%02x", cell.ch, cell.attr);
        }
        std::printf("\n");
    }
    return 0;
}
