// The bytes the program writes to the terminal for one key, in an 80x25 pseudo-terminal, beside
// GNU nano given the same keys on a file of the same lines: one typed character (at a line's end
// and inside a line), Backspace inside a line, Down (the cursor moving, and the window
// scrolling), Up that scrolls the window, PgDn, a word wrap, Enter splitting a line and Ctrl-Y
// deleting one (nano's ^K), and the processor time per key, the keys sent one at a time, each
// after the screen has settled from the one before, as a typist sends them. Each byte figure is
// the median of several presses; after each key the output is counted until it goes quiet.
// The start-up figures are printed apart: Dezidu's is its splash screen, nano's its editor screen.
//
// Every figure is printed beside nano's, and beside the floor (the fewest bytes a renderer could
// send for that key with the description's capabilities) where it is known, for xterm-256color,
// tmux-256color, screen (no background-colour erase), vt220 (no colours) and linux. Both editors
// make the same edit on every terminal (nano's Home and End are its own ^A and ^E, which no
// description can leave out); where the saved text shows that one of them did not, its figures
// for that terminal get no ratio.
//
//   bench_terminal_bytes [lines of the bulletin, default 300] [--term TERM]
// --term: that terminal alone (one of the five).
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "pty_session.hpp"
#include "terminal_keys.hpp"

namespace {

using namespace dezidu::bench;

constexpr int kLineLength = 60;
constexpr const char* kTerminals[] = {"xterm-256color", "tmux-256color", "screen", "vt220", "linux"};

// The floors worked out by hand for this script's edits on the editor's screen: the fewest bytes
// the description's capabilities allow (scroll region kept, line feeds sent as they are, box
// characters as the description lets them be drawn).
struct Floor {
    const char* term;
    const char* kind;
    double bytes;
};
constexpr Floor kWorkedOutFloors[] = {
    {"xterm-256color", "down_scrolling", 100}, {"xterm-256color", "enter_splitting_line", 87},
    {"xterm-256color", "word_wrap", 56},       {"xterm-256color", "startup_splash", 2100},
    {"tmux-256color", "down_scrolling", 111},  {"tmux-256color", "enter_splitting_line", 153},
    {"tmux-256color", "word_wrap", 122},       {"screen", "enter_splitting_line", 160},
    {"screen", "word_wrap", 131},              {"vt220", "typed_inside_line", 18},
};

// The floor of a key on a terminal, or 0 where it is not known. A character typed at a line's
// end is the character alone, and Down the description's one-row move down.
double floorOf(const std::string& term, const std::string& kind, const TerminalKeys& keys) {
    for (const auto& floor : kWorkedOutFloors)
        if (term == floor.term && kind == floor.kind) return floor.bytes;
    if (kind == "typed") return 1;
    if (kind == "down" && keys.cursorDown1Size > 0) return static_cast<double>(keys.cursorDown1Size);
    return 0;
}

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

// The figures of one program on one terminal, by name; each key's bytes, the CPU per key.
using Figures = std::map<std::string, double>;

std::size_t median(std::vector<std::size_t> values) {
    if (values.empty()) return 0;
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

// The keys of the measurement, sent and counted, with the bytes of each measured kind of key.
class KeyRun {
public:
    KeyRun(PtySession& session, const TerminalKeys& keys) : session_(session), keys_(keys) {}

    // One key, then the wait until the screen has settled.
    void press(const std::string& key) {
        session_.send(key);
        session_.readUntilQuiet(kSettle);
        ++pressed_;
    }
    void type(const std::string& text) {
        for (char c : text) press(std::string(1, c));
    }
    void measure(const char* kind, const std::string& key) {
        bytes_[kind].push_back(session_.bytesForKey(key));
        ++pressed_;
        if (std::getenv("BENCH_SHOW_BYTES")) shown_[kind] = session_.output().substr(session_.output().size() - bytes_[kind].back());
    }
    void quiet() { session_.readUntilQuiet(); }
    int pressed() const { return pressed_; }
    const TerminalKeys& keys() const { return keys_; }

    void addTo(Figures& figures) const {
        for (const auto& [kind, values] : bytes_) figures[kind] = static_cast<double>(median(values));
    }
    void showBytes(const std::string& program) const {
        for (const auto& [kind, bytes] : shown_) {
            std::string visible;
            for (unsigned char c : bytes) visible += c == 27 ? std::string("\\e") : c < 32 ? "^" + std::string(1, static_cast<char>(c + 64)) : std::string(1, static_cast<char>(c));
            std::fprintf(stderr, "%s %s: %s\n", program.c_str(), kind.c_str(), visible.c_str());
        }
    }

private:
    static constexpr Milliseconds kSettle{60};
    PtySession& session_;
    const TerminalKeys& keys_;
    std::map<std::string, std::vector<std::size_t>> bytes_;
    std::map<std::string, std::string> shown_;
    int pressed_ = 0;
};

// The same keys for both programs, from the top of the text with the cursor in the window's
// first row. Only the keys whose bytes are kept wait for quiet before and after them.
void measureKeys(KeyRun& run, const std::string& deleteLine) {
    const auto& keys = run.keys();
    // Moves that change nothing, until a start-up message on the status line has gone.
    for (int i = 0; i < 15; ++i) {
        run.press(keys.right);
        run.press(keys.left);
    }
    run.quiet();

    for (int i = 0; i < 3; ++i) run.measure("pgdn", keys.pageDown);
    for (int i = 0; i < 5; ++i) run.measure("down", keys.down);
    // At the end of a line of 60 characters: five letters are typed, then " fghij" takes the line
    // to 71 characters, the most the margin of 70 leaves on it; "k" wraps "fghijk" onto a new line.
    for (int round = 0; round < 3; ++round) {
        run.press(keys.end);
        for (char letter : std::string("abcde")) run.measure("typed", std::string(1, letter));
        run.type(" fghij");
        run.measure("word_wrap", "k");
        run.press(keys.down);  // onto the next line of the bulletin, at column 6
    }
    for (char letter : std::string("vwxyz")) run.measure("typed_inside_line", std::string(1, letter));
    for (int i = 0; i < 3; ++i) run.measure("backspace_inside_line", keys.backspace);
    // Down to the window's last row and beyond, then each Down scrolls the window a line.
    for (int i = 0; i < 25; ++i) run.press(keys.down);
    run.quiet();
    for (int i = 0; i < 3; ++i) run.measure("down_scrolling", keys.down);
    // Up to the window's first row and beyond, then each Up scrolls the window back a line.
    for (int i = 0; i < 25; ++i) run.press(keys.up);
    run.quiet();
    for (int i = 0; i < 3; ++i) run.measure("up_scrolling", keys.up);
    // Some rows down, inside a line: Enter splits it after its 20th character, the rows below
    // move down.
    for (int i = 0; i < 5; ++i) run.press(keys.down);
    for (int round = 0; round < 3; ++round) {
        run.press(keys.down);
        run.press(keys.end);  // then Home goes to the line's start (from there, Dezidu's Home
        run.press(keys.home);  // would go to the start of the text)
        for (int i = 0; i < 20; ++i) run.press(keys.right);
        run.measure("enter_splitting_line", "\r");
    }
    // The line deleted, the rows below move up.
    for (int i = 0; i < 3; ++i) run.measure("delete_line", deleteLine);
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

// Warns when the text the program saved does not show what the keys were meant to do: the
// bulletin lines arrived (but for the few the keys split or deleted), and each of the three wraps
// put "fghijk" on a line of its own.
bool checkSavedText(const std::filesystem::path& file, int lines, const std::string& program) {
    auto saved = linesOf(file);
    int bulletinLines = 0, wrapped = 0;
    for (const auto& line : saved) {
        if (isBulletinLine(line)) ++bulletinLines;
        if (line == "fghijk") ++wrapped;
    }
    if (bulletinLines >= lines - 12 && wrapped == 3) return true;
    std::fprintf(stderr, "bench_terminal_bytes: %s saved %d of %d bulletin lines and %d of 3 wrapped words: it made another edit\n",
                 program.c_str(), bulletinLines, lines, wrapped);
    return false;
}

double cpuSeconds(const PtySession& session) {
    auto use = session.cpu();
    return use.preciseSeconds >= 0 ? use.preciseSeconds : use.seconds;
}

Figures measureDezidu(int lines, const std::string& term) {
    auto keys = keysOf(term);
    TemporaryFolder folder;
    prepareBoardFolder(folder.path());
    PtySession dezidu({deziduBinary().string()}, folder.path(), 25, 80, term);
    if (!dezidu.waitFor("Press any key", 10s)) throw std::runtime_error("no start-up screen within 10 s");
    dezidu.readUntilQuiet();
    Figures figures;
    figures["startup_splash"] = static_cast<double>(dezidu.output().size());
    reachBulletinEditor(dezidu, "Benchmark");
    for (int number = 1; number <= lines; ++number) dezidu.send(bulletinLine(number) + "\r");
    dezidu.readUntilQuiet(500ms, 300s);
    dezidu.send(keys.home + keys.home);  // the start of the text
    dezidu.readUntilQuiet();
    KeyRun run(dezidu, keys);
    double cpuBefore = cpuSeconds(dezidu);
    measureKeys(run, "\x19");
    figures["cpu_per_key_us"] = (cpuSeconds(dezidu) - cpuBefore) * 1e6 / run.pressed();
    run.addTo(figures);
    run.showBytes("dezidu " + term);

    // F2 publishes the bulletin; NEWS.TXT then shows what the keys did.
    dezidu.send(keys.f2);
    if (!dezidu.waitForEnd(30s)) throw std::runtime_error("dezidu did not end after F2");
    figures["same_edit"] = checkSavedText(folder.path() / "NEWS.TXT", lines, "dezidu on " + term);
    return figures;
}

Figures measureNano(const std::filesystem::path& nano, int lines, const std::string& term) {
    auto keys = keysOf(term);
    keys.home = "\x01";  // ^A and ^E: the start and the end of the line
    keys.end = "\x05";
    TemporaryFolder folder;
    {
        std::ofstream file(folder.path() / "bulletin.txt", std::ios::binary);
        for (int number = 1; number <= lines; ++number) file << bulletinLine(number) << '\n';
    }
    // Hard wrapping at the same margin: a line may hold 71 characters, the 72nd wraps.
    PtySession session({nano.string(), "--ignorercfiles", "--breaklonglines", "--fill=71", "bulletin.txt"},
                       folder.path(), 25, 80, term);
    if (!session.waitFor("bulletin.txt", 10s)) throw std::runtime_error("nano did not show its screen within 10 s");
    session.readUntilQuiet();
    Figures figures;
    figures["startup_editor_screen"] = static_cast<double>(session.output().size());
    KeyRun run(session, keys);
    double cpuBefore = cpuSeconds(session);
    measureKeys(run, "\x0b");  // ^K cuts the line
    figures["cpu_per_key_us"] = (cpuSeconds(session) - cpuBefore) * 1e6 / run.pressed();
    run.addTo(figures);
    run.showBytes("nano " + term);

    // ^O Enter writes the file out, ^X leaves.
    session.send("\x0f");
    session.readUntilQuiet();
    session.send("\r");
    session.readUntilQuiet();
    session.send("\x18");
    if (!session.waitForEnd(10s)) session.terminate();
    figures["same_edit"] = checkSavedText(folder.path() / "bulletin.txt", lines, "nano on " + term);
    return figures;
}

// Each figure of Dezidu beside nano's and the floor, and the ratios; no ratio to nano where
// either did not make the script's edit.
void printFigures(const std::string& term, const Figures& dezidu, const Figures* nano) {
    auto keys = keysOf(term);
    bool comparable = nano && dezidu.at("same_edit") > 0 && nano->at("same_edit") > 0;
    if (nano && !comparable) std::printf("# %s: the two editors did not make the same edit; no ratio to nano\n", term.c_str());
    auto print = [&](const std::string& kind, double value, const std::string& program) {
        bool cpu = kind.rfind("cpu", 0) == 0;
        std::string name = (cpu ? kind : "bytes_" + kind) + "_" + term + "_" + program;
        printFigure(name, value, cpu ? "us" : "bytes", cpu ? 1 : 0);
    };
    for (const auto& [kind, value] : dezidu) {
        if (kind == "same_edit") continue;
        print(kind, value, "dezidu");
        if (double floor = floorOf(term, kind, keys); floor > 0) {
            print(kind, floor, "floor");
            printFigure("bytes_" + kind + "_" + term + "_ratio_to_floor", value / floor, "x", 2);
        }
        if (!nano) continue;
        auto other = nano->find(kind);
        if (other == nano->end()) continue;
        print(kind, other->second, "nano");
        if (comparable && other->second > 0) printFigure((kind.rfind("cpu", 0) == 0 ? kind : "bytes_" + kind) + "_" + term + "_ratio_to_nano", value / other->second, "x", 2);
    }
    // The start-up screens are different screens: each is printed, with no ratio.
    if (nano) {
        auto start = nano->find("startup_editor_screen");
        if (start != nano->end()) print(start->first, start->second, "nano");
    }
}

}  // namespace

int main(int argc, char** argv) {
    int lines = 300;
    std::string only;
    for (int i = 1; i < argc; ++i) {
        if (std::string(argv[i]) == "--term" && i + 1 < argc) only = argv[++i];
        else lines = std::atoi(argv[i]);
    }
    if (lines < 150) {
        std::fprintf(stderr, "bench_terminal_bytes: the bulletin needs at least 150 lines\n");
        return 2;
    }
    try {
        auto nano = findOnPath("nano");
        if (nano.empty()) std::printf("# GNU nano is not installed: its reference figures are left out\n");
        for (const char* term : kTerminals) {
            if (!only.empty() && only != term) continue;
            auto dezidu = measureDezidu(lines, term);
            Figures reference;
            if (!nano.empty()) reference = measureNano(nano, lines, term);
            printFigures(term, dezidu, nano.empty() ? nullptr : &reference);
        }
    } catch (const std::exception& e) {
        std::fprintf(stderr, "bench_terminal_bytes: %s\n", e.what());
        return 1;
    }
    return 0;
}
