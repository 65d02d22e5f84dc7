// make_screen_image: turns the readable source of a screen (its 25 rows as UTF-8 text and a
// colour map of letters) into a screen image file that Dezidu loads: the marker byte 0xFD, a
// segment word, the offset and the count (little-endian), then 4,000 bytes of character and
// attribute, row by row.
//
//   make_screen_image SOURCE.txt IMAGE.dat
//
// The source holds three sections, each begun by a line of its own:
//   [legend]   one line for each colour letter: the letter, the PC attribute as two hex digits
//              (background and foreground), then any words about it;
//   [screen]   exactly 25 lines, the rows of the screen, each at most 80 characters; a shorter
//              row is filled out with blanks;
//   [colours]  exactly 25 lines of letters from the legend, one for each cell; a shorter row is
//              filled out with its last letter.
// Lines before the first section, and blank or '#' lines in the legend, are comments. Every
// character on the screen must be one that the PC character set can show.
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <map>
#include <optional>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/machine/cp437.hpp"

namespace {

constexpr int kRows = 25, kCols = 80;
constexpr unsigned char kMarker = 0xFD;
constexpr unsigned kColourSegment = 0xB800;

struct SourceError : std::runtime_error {
    SourceError(int line, const std::string& what) : std::runtime_error("line " + std::to_string(line) + ": " + what) {}
};

struct Line {
    int number;
    std::string text;
};

// The characters of a UTF-8 line; nullopt when it is not valid UTF-8.
std::optional<std::vector<char32_t>> decodeUtf8(const std::string& text) {
    std::vector<char32_t> out;
    for (std::size_t i = 0; i < text.size();) {
        auto lead = static_cast<unsigned char>(text[i]);
        int extra = lead < 0x80 ? 0 : (lead & 0xE0) == 0xC0 ? 1 : (lead & 0xF0) == 0xE0 ? 2 : (lead & 0xF8) == 0xF0 ? 3 : -1;
        if (extra < 0 || text.size() - i <= static_cast<std::size_t>(extra)) return std::nullopt;
        char32_t ch = extra == 0 ? lead : lead & (0x3F >> extra);
        for (int k = 1; k <= extra; ++k) {
            auto next = static_cast<unsigned char>(text[i + k]);
            if ((next & 0xC0) != 0x80) return std::nullopt;
            ch = (ch << 6) | (next & 0x3F);
        }
        out.push_back(ch);
        i += extra + 1;
    }
    return out;
}

// The CP437 byte that shows a character, the PC's symbols for bytes 1-31 included.
std::optional<std::uint8_t> byteShowing(char32_t ch) {
    static const auto reverse = [] {
        std::map<char32_t, std::uint8_t> map;
        for (int byte = 255; byte >= 1; --byte) map[dezidu::cp437ToUnicode(static_cast<std::uint8_t>(byte))] = static_cast<std::uint8_t>(byte);
        return map;  // filled from the top, so a glyph shown by two bytes takes the lower (the blank: 32)
    }();
    auto found = reverse.find(ch);
    if (found == reverse.end()) return std::nullopt;
    return found->second;
}

std::string withoutLineEnd(std::string text) {
    if (!text.empty() && text.back() == '\r') text.pop_back();
    return text;
}

std::map<std::string, std::vector<Line>> readSections(std::istream& in) {
    std::map<std::string, std::vector<Line>> sections;
    std::string current;
    std::string text;
    for (int number = 1; std::getline(in, text); ++number) {
        text = withoutLineEnd(text);
        if (text == "[legend]" || text == "[screen]" || text == "[colours]") {
            current = text.substr(1, text.size() - 2);
            if (sections.count(current)) throw SourceError(number, "the section " + text + " comes twice");
            sections[current];
            continue;
        }
        if (!current.empty()) sections[current].push_back({number, text});
    }
    for (const char* name : {"legend", "screen", "colours"})
        if (!sections.count(name)) throw std::runtime_error(std::string("the section [") + name + "] is missing");
    return sections;
}

std::map<char, std::uint8_t> readLegend(const std::vector<Line>& lines) {
    std::map<char, std::uint8_t> legend;
    for (const auto& line : lines) {
        std::istringstream fields(line.text);
        std::string letter, attribute;
        if (!(fields >> letter) || letter[0] == '#') continue;
        if (letter.size() != 1 || letter[0] == ' ') throw SourceError(line.number, "a colour is named by one letter");
        if (!(fields >> attribute) || attribute.size() != 2 || attribute.find_first_not_of("0123456789abcdefABCDEF") != std::string::npos)
            throw SourceError(line.number, "the attribute of '" + letter + "' must be two hex digits");
        if (legend.count(letter[0])) throw SourceError(line.number, "the letter '" + letter + "' is given twice");
        legend[letter[0]] = static_cast<std::uint8_t>(std::stoul(attribute, nullptr, 16));
    }
    if (legend.empty()) throw std::runtime_error("the legend names no colour");
    return legend;
}

// The first 25 lines of a section; what follows them must be blank.
std::vector<Line> rowsOf(const std::vector<Line>& lines, const char* section) {
    std::vector<Line> rows;
    for (const auto& line : lines) {
        if (rows.size() < kRows) {
            rows.push_back(line);
        } else if (line.text.find_first_not_of(' ') != std::string::npos) {
            throw SourceError(line.number, std::string("the [") + section + "] section has more than 25 rows");
        }
    }
    if (rows.size() < kRows) throw std::runtime_error(std::string("the [") + section + "] section has fewer than 25 rows");
    return rows;
}

std::string buildImage(std::istream& in) {
    auto sections = readSections(in);
    auto legend = readLegend(sections["legend"]);
    auto screen = rowsOf(sections["screen"], "screen");
    auto colours = rowsOf(sections["colours"], "colours");

    std::string cells;
    for (int row = 0; row < kRows; ++row) {
        auto characters = decodeUtf8(screen[row].text);
        if (!characters) throw SourceError(screen[row].number, "not UTF-8 text");
        if (characters->size() > kCols) throw SourceError(screen[row].number, "the row is wider than 80 characters");
        characters->resize(kCols, U' ');
        const auto& letters = colours[row].text;
        if (letters.empty()) throw SourceError(colours[row].number, "a colour row needs at least one letter");
        if (letters.size() > kCols) throw SourceError(colours[row].number, "the colour row is wider than 80 letters");
        for (int col = 0; col < kCols; ++col) {
            auto byte = byteShowing((*characters)[col]);
            if (!byte)
                throw SourceError(screen[row].number, "column " + std::to_string(col + 1) + " holds a character the PC cannot show");
            char letter = col < static_cast<int>(letters.size()) ? letters[col] : letters.back();
            auto colour = legend.find(letter);
            if (colour == legend.end())
                throw SourceError(colours[row].number, std::string("the letter '") + letter + "' is not in the legend");
            cells += static_cast<char>(*byte);
            cells += static_cast<char>(colour->second);
        }
    }

    auto word = [](unsigned value) { return std::string{static_cast<char>(value & 0xFF), static_cast<char>(value >> 8)}; };
    return static_cast<char>(kMarker) + word(kColourSegment) + word(0) + word(static_cast<unsigned>(cells.size())) + cells;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: make_screen_image SOURCE.txt IMAGE.dat\n");
        return 2;
    }
    std::ifstream source(argv[1], std::ios::binary);
    if (!source) {
        std::fprintf(stderr, "make_screen_image: cannot read %s\n", argv[1]);
        return 1;
    }
    std::string image;
    try {
        image = buildImage(source);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "%s: %s\n", argv[1], e.what());
        return 1;
    }
    std::ofstream out(argv[2], std::ios::binary | std::ios::trunc);
    out.write(image.data(), static_cast<std::streamsize>(image.size()));
    out.close();
    if (!out) {
        std::fprintf(stderr, "make_screen_image: cannot write %s\n", argv[2]);
        return 1;
    }
    return 0;
}
