// The bytes the program writes to the terminal for one key, in an 80x25 xterm-256color pseudo-
// terminal: one typed character (at a line's end and inside a line), one Down (the cursor
// moving, and the window scrolling), one PgDn and one word wrap, in a bulletin of some hundred
// lines. The same keys go to GNU nano on a file of the same lines, as the reference. Each figure
// is the median of several presses; after each key the output is counted until it goes quiet.
//
//   bench_terminal_bytes [lines of the bulletin, default 300]
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "pty_session.hpp"

namespace {

using namespace dezidu::bench;

constexpr int kLineLength = 60;

// Line `number` of the bulletin: its number and words drawn from a list, different on every
// line (as in a real bulletin, so that a new window shares few cells with the old one), and
// exactly kLineLength characters, so that typing at its end reaches the margin after known keys.
std::string bulletinLine(int number) {
    static const char* const kWords[] = {
        "the",    "board",  "will",    "be",     "down",    "for",   "an",      "hour",   "on",     "Sunday",
        "while",  "we",     "move",    "the",    "modems",  "to",    "a",       "new",    "line",   "files",
        "area",   "opens",  "with",    "games",  "and",     "tools", "please",  "upload", "your",   "best",
        "callers", "who",   "help",    "get",    "more",    "time",  "thanks",  "to",     "all",    "sysop",
        "echo",   "mail",   "arrives", "twice",  "daily",   "from",  "the",     "hub",    "door",   "games"};
    std::string line = std::to_string(number) + ":";
    unsigned state = static_cast<unsigned>(number) * 2654435761u;
    while (line.size() < kLineLength) {
        state = state * 1103515245u + 12345u;
        line += ' ';
        line += kWords[(state >> 16) % (sizeof kWords / sizeof kWords[0])];
    }
    line.resize(kLineLength);
    if (line.back() == ' ') line.back() = '.';
    return line;
}

bool isBulletinLine(const std::string& line) {
    auto colon = line.find(':');
    return line.size() >= kLineLength && colon != std::string::npos && colon > 0 &&
           line.find_first_not_of("0123456789") == colon;
}

struct KeyBytes {
    std::vector<std::size_t> typedAtEnd, typedInLine, down, downScroll, pageDown, wordWrap;
};

std::size_t median(std::vector<std::size_t> values) {
    if (values.empty()) return 0;
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

// The same keys for both programs, from the top of the text with the cursor in the window's
// first row. Only the keys whose bytes are kept wait for quiet before and after them.
KeyBytes measureKeys(PtySession& session) {
    KeyBytes bytes;
    // Moves that change nothing, until a start-up message on the status line has gone.
    for (int i = 0; i < 15; ++i) {
        session.send(xterm::right);
        session.send(xterm::left);
    }
    session.readUntilQuiet();

    for (int i = 0; i < 3; ++i) bytes.pageDown.push_back(session.bytesForKey(xterm::pageDown));
    for (int i = 0; i < 5; ++i) bytes.down.push_back(session.bytesForKey(xterm::down));
    // At the end of a line of 60 characters: five letters are typed, then " fghij" takes the line
    // to 71 characters, the most the margin of 70 leaves on it; "k" wraps "fghijk" onto a new line.
    for (int round = 0; round < 3; ++round) {
        session.send(xterm::end);
        for (char letter : std::string("abcde")) bytes.typedAtEnd.push_back(session.bytesForKey(std::string(1, letter)));
        session.send(" fghij");
        bytes.wordWrap.push_back(session.bytesForKey("k"));
        session.send(xterm::down);  // onto the next line of the bulletin, at column 6
    }
    for (char letter : std::string("vwxyz")) bytes.typedInLine.push_back(session.bytesForKey(std::string(1, letter)));
    // Down to the window's last row and beyond, then each Down scrolls the window a line.
    for (int i = 0; i < 25; ++i) session.send(xterm::down);
    session.readUntilQuiet();
    for (int i = 0; i < 3; ++i) bytes.downScroll.push_back(session.bytesForKey(xterm::down));
    return bytes;
}

void printKeyBytes(const KeyBytes& bytes, const std::string& program) {
    auto print = [&](const char* kind, const std::vector<std::size_t>& values) {
        printFigure(std::string("bytes_per_key_") + kind + "_" + program, static_cast<double>(median(values)), "bytes", 0);
    };
    print("typed", bytes.typedAtEnd);
    print("typed_inside_line", bytes.typedInLine);
    print("down", bytes.down);
    print("down_scrolling", bytes.downScroll);
    print("pgdn", bytes.pageDown);
    print("word_wrap", bytes.wordWrap);
}

std::vector<std::string> linesOf(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        lines.push_back(line);
    }
    return lines;
}

// Warns when the text the program saved does not show what the keys were meant to do: every
// bulletin line arrived, and each of the three wraps put "fghijk" on a line of its own.
void checkSavedText(const std::filesystem::path& file, int lines, const char* program) {
    auto saved = linesOf(file);
    int bulletinLines = 0, wrapped = 0;
    for (const auto& line : saved) {
        if (isBulletinLine(line)) ++bulletinLines;
        if (line == "fghijk") ++wrapped;
    }
    if (bulletinLines < lines || wrapped != 3)
        std::fprintf(stderr, "bench_terminal_bytes: %s saved %d of %d bulletin lines and %d of 3 wrapped words\n",
                     program, bulletinLines, lines, wrapped);
}

void measureDezidu(int lines) {
    TemporaryFolder folder;
    prepareBoardFolder(folder.path());
    PtySession dezidu({deziduBinary().string()}, folder.path());
    reachBulletinEditor(dezidu, "Benchmark");
    for (int number = 1; number <= lines; ++number) dezidu.send(bulletinLine(number) + "\r");
    dezidu.readUntilQuiet(500ms, 300s);
    dezidu.send(std::string(xterm::home) + std::string(xterm::home));  // the start of the text
    dezidu.readUntilQuiet();
    printKeyBytes(measureKeys(dezidu), "dezidu");

    // F2 publishes the bulletin; NEWS.TXT then shows what the keys did.
    dezidu.send(xterm::f2);
    if (!dezidu.waitForEnd(30s)) throw std::runtime_error("dezidu did not end after F2");
    checkSavedText(folder.path() / "NEWS.TXT", lines, "dezidu");
}

void measureNano(const std::filesystem::path& nano, int lines) {
    TemporaryFolder folder;
    {
        std::ofstream file(folder.path() / "bulletin.txt", std::ios::binary);
        for (int number = 1; number <= lines; ++number) file << bulletinLine(number) << '\n';
    }
    // Hard wrapping at the same margin: a line may hold 71 characters, the 72nd wraps.
    PtySession session({nano.string(), "--ignorercfiles", "--breaklonglines", "--fill=71", "bulletin.txt"},
                       folder.path());
    if (!session.waitFor("bulletin.txt", 10s)) throw std::runtime_error("nano did not show its screen within 10 s");
    session.readUntilQuiet();
    printKeyBytes(measureKeys(session), "nano");

    // ^O Enter writes the file out, ^X leaves.
    session.send("\x0f");
    session.readUntilQuiet();
    session.send("\r");
    session.readUntilQuiet();
    session.send("\x18");
    if (!session.waitForEnd(10s)) session.terminate();
    checkSavedText(folder.path() / "bulletin.txt", lines, "nano");
}

}  // namespace

int main(int argc, char** argv) {
    int lines = argc > 1 ? std::atoi(argv[1]) : 300;
    if (lines < 150) {
        std::fprintf(stderr, "bench_terminal_bytes: the bulletin needs at least 150 lines\n");
        return 2;
    }
    try {
        measureDezidu(lines);
        auto nano = findOnPath("nano");
        if (nano.empty())
            std::printf("# GNU nano is not installed: its reference figures are left out\n");
        else
            measureNano(nano, lines);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "bench_terminal_bytes: %s\n", e.what());
        return 1;
    }
    return 0;
}
