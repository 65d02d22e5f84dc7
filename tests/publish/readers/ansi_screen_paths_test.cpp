// The interpreter's quick paths (runs of glyphs, whole SGR and cursor sequences, a repeated
// colour, the drawing without cells) against the same bytes fed one at a time, which take the
// byte-by-byte state machine: on generated and hostile files every listener must be told the
// same, byte for byte.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "publish/readers/ansi_screen.hpp"

namespace dezidu {
namespace {

// All that a listener is told, in order, as text; the rows only when `rows`.
class Transcript : public AnsiListener {
public:
    explicit Transcript(bool rows) : rows_(rows) {}
    void finishedRow(std::int64_t row, AnsiRow cells) override {
        if (!rows_) return;
        text += "R" + std::to_string(row) + ":";
        for (const auto& cell : cells) {
            text += static_cast<char>(cell.ch);
            text += static_cast<char>(cell.attr);
        }
        text += '\n';
    }
    void lastColumnGlyph(std::size_t offset, int line) override {
        text += "G" + std::to_string(offset) + "," + std::to_string(line) + "\n";
    }
    void skippedSequence(const SkippedSequence& s, int line, std::string_view head) override {
        text += "S" + std::to_string(s.offset) + "," + std::to_string(s.length) + "," + std::to_string(line) + "," +
                std::string(head) + "\n";
    }
    std::string text;

private:
    bool rows_;
};

// What a whole reading tells the listener, fed in pieces that end at `cuts`, and where the
// interpreter stands after each piece and at the end. With `copies` the reading carries on in a
// copy of the interpreter after each piece.
struct Reading {
    std::string told, states;
};

Reading drawn(const std::string& bytes, AnsiOptions options, const std::vector<std::size_t>& cuts, bool rows,
              bool copies = false) {
    Transcript transcript(rows);
    AnsiInterpreter interpreter(options);
    Reading reading;
    auto state = [&] {
        reading.states += std::to_string(interpreter.offset()) + " " + std::to_string(interpreter.rowsStarted()) + " " +
                          std::to_string(interpreter.rowsHandedOn()) + (interpreter.ended() ? " ended" : "") + "\n";
    };
    std::size_t at = 0;
    for (std::size_t cut : cuts) {
        if (cut <= at || cut > bytes.size()) continue;
        interpreter.feed(std::string_view(bytes).substr(at, cut - at), transcript);
        state();
        if (copies) {
            AnsiInterpreter copy = interpreter;
            interpreter = copy;
        }
        at = cut;
    }
    interpreter.feed(std::string_view(bytes).substr(at), transcript);
    interpreter.finish(transcript);
    state();
    reading.told = transcript.text;
    return reading;
}

std::vector<std::size_t> everyByte(const std::string& bytes) {
    std::vector<std::size_t> cuts;
    for (std::size_t at = 1; at < bytes.size(); ++at) cuts.push_back(at);
    return cuts;
}

// A news file as art, editors and hostile hands make them: glyphs and runs of them, line ends
// and other controls, colours (known, unknown, too many, repeated), cursor moves and saves,
// erases, private and unknown sequences, sequences cut short, long parameters, byte 26.
class ArtMaker {
public:
    explicit ArtMaker(unsigned seed) : random_(seed) {}

    std::string file(std::size_t pieces) {
        std::string bytes;
        for (std::size_t i = 0; i < pieces; ++i) bytes += piece();
        return bytes;
    }

private:
    int upTo(int n) { return std::uniform_int_distribution<int>(0, n)(random_); }
    std::string number() {
        static const char* const numbers[] = {"", "0", "1", "2", "5", "7", "22", "25", "27", "30", "31", "34", "37", "39", "40",
                                              "44", "47", "49", "38", "48", "4", "99", "00001", "123456789", "24", "80"};
        return numbers[upTo(std::size(numbers) - 1)];
    }
    std::string csi(int most, const std::string& finals) {
        std::string s = "\x1b[";
        for (int i = 0, n = upTo(most); i < n; ++i) s += (i ? ";" : "") + number();
        return s + finals[static_cast<std::size_t>(upTo(static_cast<int>(finals.size()) - 1))];
    }
    std::string glyphs(int most) {
        std::string s;
        for (int i = 0, n = 1 + upTo(most); i < n; ++i) s += static_cast<char>(0x20 + upTo(0xDF));
        return s;
    }
    std::string piece() {
        switch (upTo(25)) {
        case 0: case 1: case 2: return glyphs(12);
        case 3: return glyphs(200);  // past column 80, again and again
        case 4: case 5: return "\r\n";
        case 6: return std::string(1, "\n\r\t\b\a"[upTo(4)]);
        case 7: { char c = static_cast<char>(1 + upTo(30)); return c == 26 && upTo(40) ? std::string("x") : std::string(1, c); }
        case 8: case 9: case 10: return last_ = csi(3, "m");
        case 11: case 12: return last_;  // the same colour again
        case 13: return csi(20, "m");    // more parameters than are kept
        case 14: return csi(2, "ABCDHfsu");
        case 15: return csi(2, "JK");
        case 16: return std::string("\x1b[") + "?=<>:"[upTo(4)] + number() + "h";
        case 17: return std::string("\x1b") + "(7c#"[upTo(3)] + (upTo(1) ? "B" : "");
        case 18: return csi(2, "\x1b\r\n\x07\x7f");  // cut short by a byte that cannot belong to it
        case 19: return "\x1b[" + std::string(static_cast<std::size_t>(upTo(60)), '7') + "m";  // a long head
        case 20: return "\x1b[1" + std::string(1, static_cast<char>(0x20 + upTo(15))) + "m";  // an intermediate byte
        case 21: return "\x1b" + std::string(1, static_cast<char>(upTo(255)));
        case 22: return "\x1b[" + std::to_string(upTo(30)) + "B" + glyphs(3);
        case 23: return std::string(static_cast<std::size_t>(1 + upTo(30)), '\n');
        case 24: {  // a divider: the same colour before each glyph, past column 80 at times
            std::string divider;
            for (int i = 0, n = upTo(100); i < n; ++i) divider += last_ + static_cast<char>(0x20 + upTo(0xDF));
            return divider;
        }
        default: return "\x1b[2J";
        }
    }

    std::mt19937 random_;
    std::string last_ = "\x1b[0;34m";
};

// The same bytes, read with and without cells, in the same pieces: the same notes, the same
// counts after each piece, and no rows without cells.
void expectSameWithoutCells(const std::string& bytes, AnsiOptions options, const std::vector<std::size_t>& cuts) {
    auto notes = drawn(bytes, options, cuts, false);
    AnsiOptions noCells = options;
    noCells.cells = false;
    auto without = drawn(bytes, noCells, cuts, true, true);
    EXPECT_EQ(without.told, notes.told);
    EXPECT_EQ(without.states, notes.states);
}

TEST(AnsiInterpreterPaths, EveryPathTellsEveryListenerTheSameAsBytesOneAtATime) {
    const AnsiOptions kinds[] = {{}, {.iceColours = true}, {.sequences = false}, {.mostRows = 40}};
    for (unsigned seed = 1; seed <= 120; ++seed) {
        ArtMaker maker(seed);
        std::string bytes = maker.file(300);
        std::mt19937 random(seed);
        std::vector<std::size_t> cuts;
        for (std::size_t at = 0; at < bytes.size(); at += 1 + random() % 64) cuts.push_back(at);
        for (std::size_t k = 0; k < std::size(kinds); ++k) {
            SCOPED_TRACE("file " + std::to_string(seed) + ", options " + std::to_string(k));
            auto one = drawn(bytes, kinds[k], everyByte(bytes), true).told;
            EXPECT_EQ(drawn(bytes, kinds[k], {}, true).told, one);
            EXPECT_EQ(drawn(bytes, kinds[k], cuts, true, true).told, one);
            expectSameWithoutCells(bytes, kinds[k], everyByte(bytes));
            expectSameWithoutCells(bytes, kinds[k], cuts);
            expectSameWithoutCells(bytes, kinds[k], {});
        }
    }
}

TEST(AnsiInterpreterPaths, SequencesAtTheEdgesOfFeedsAndOfTheFile) {
    const std::string cases[] = {
        "\x1b[1;31mA\x1b[1;31mB\x1b[0mC\x1b[1;31mD",  // a repeat after another colour
        "\x1b[1;31m",                                // the file ends after it
        "A\x1b[1;3",                                 // cut short by the end
        "A\x1b[1;31mB\x1b[1;31",                     // a repeat cut short by the end
        "\x1b[5;44m\x1b[7mX\x1b[5;44mY",
        "\x1b[31;38;5;1mA\x1b[31;38;5;1mB",          // not understood: noted each time
        std::string(79, '=') + "\x1b[1;31m" + "Z\r\n",
        "\x1b[2J\x1b[25;80Hx\x1b[1;1Hy\x1b[s\x1b[99B\x1b[u\x1b[K",
        "\x1b[1;31mA\x1a\x1b[1;31mB",                // byte 26 ends the picture
        [] {  // a divider wider than the screen, in a colour the interpreter keeps and in one too long to keep
            std::string divider;
            for (int i = 0; i < 90; ++i) divider += std::string(i < 85 ? "\x1b[0;34m" : "\x1b[0;1;5;7;22;25;27;34m") + "=-"[i % 2];
            return divider + "\r\n";
        }(),
    };
    for (const auto& bytes : cases) {
        SCOPED_TRACE(bytes);
        auto one = drawn(bytes, {}, everyByte(bytes), true).told;
        for (std::size_t cut = 0; cut <= bytes.size(); ++cut) {
            SCOPED_TRACE(cut);
            EXPECT_EQ(drawn(bytes, {}, {cut}, true).told, one);
            expectSameWithoutCells(bytes, {}, {cut});
        }
    }
}

}  // namespace
}  // namespace dezidu
