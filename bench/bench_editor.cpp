// The editor's cost per key on texts of 64 KiB, 1 MiB and 16 MiB, with the redraw into the screen
// memory that follows every key included: the editor runs in the process on a headless machine,
// in the window that bulletin composition gives it, fed N keys and then Esc. These figures have no
// renderer and no terminal in them (the bytes sent for the screen, the write, the wait for the
// key): the last figures are those of the real program in a pseudo-terminal, for the whole cost of
// a key. One "name value unit" line per figure.
//
// A figure is (time of the call with the N keys - time of the call with Esc alone) / N, each
// time the fastest of several calls on a fresh copy of the text (the least disturbed by
// whatever else the machine runs). In the pseudo-terminal it is the processor time the program
// used for N keys sent one at a time, each after the screen settled from the one before, / N.
//
// Beside them, GNU nano (where it is installed) given the same keys on a file of the same lines.
//
//   bench_editor [keys per call, default 1000] [--pty-only]
// --pty-only: only the figures of the real program (and nano's) in the pseudo-terminal.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "editor/edit_text.hpp"
#include "headless/headless_front_end.hpp"
#include "platform/machine/key_codes.hpp"
#include "platform/machine/platform.hpp"
#include "shell/composition.hpp"
#include "pty_session.hpp"
#include "toolkit/key_reader.hpp"

namespace {

using namespace dezidu;
using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

constexpr int kTopRow = 3, kLeftCol = 2;
constexpr int kRowsAboveCursor = 10;  // the cursor stands in the window's 11th row

// A text of news lines of about `bytes`, with `emptyLines` empty lines in its middle. `middle` is
// the position of the line the cursor starts on: the middle line, or the first of the empty ones.
struct BenchText {
    std::string text;
    int topOffset = 1;
    int middle = 1;
};

BenchText makeText(std::size_t bytes, int emptyLines = 0) {
    BenchText made;
    std::string& text = made.text;
    text.reserve(bytes + static_cast<std::size_t>(emptyLines) * 2 + 128);
    std::vector<int> lineStarts;
    bool emptyDone = emptyLines == 0;
    for (long line = 1; text.size() < bytes; ++line) {
        if (!emptyDone && text.size() >= bytes / 2) {
            made.middle = static_cast<int>(text.size()) + 1;
            for (int i = 0; i < emptyLines; ++i) {
                lineStarts.push_back(static_cast<int>(text.size()) + 1);
                text += "\r\n";
            }
            emptyDone = true;
        }
        lineStarts.push_back(static_cast<int>(text.size()) + 1);
        text += "Bulletin line " + std::to_string(line) + ": the sysop had something to say to callers.\r\n";
    }
    if (emptyLines == 0) {
        auto middle = std::lower_bound(lineStarts.begin(), lineStarts.end(), static_cast<int>(text.size() / 2));
        made.middle = *middle;
    }
    auto at = std::find(lineStarts.begin(), lineStarts.end(), made.middle) - lineStarts.begin();
    made.topOffset = lineStarts[static_cast<std::size_t>(std::max<long>(0, at - kRowsAboveCursor))];
    return made;
}

// What the keys must have done to the text's length, so that a figure never times keys that
// missed their mark: grown by at least `least` bytes and by at most `most` (negative: shrunk).
struct Change {
    long least = 0, most = 0;
};

// One call of the editor on a fresh copy of the text, the cursor on the middle line at text
// column `column`; the seconds the call took.
double timeCall(const BenchText& start, int column, const std::string& keys, Change change = {}) {
    HeadlessFrontEnd terminal;
    Platform machine(terminal);
    KeyReader reader(machine.keyboard);
    terminal.pressKeys(keys + "\x1b");
    auto p = bulletinEditorParameters();
    p.text = start.text;
    p.cursorRow = kTopRow + kRowsAboveCursor;
    p.cursorCol = kLeftCol + column;
    p.topOffset = start.topOffset;
    auto began = Clock::now();
    EditText(machine, reader, p);
    double seconds = std::chrono::duration<double>(Clock::now() - began).count();
    if (p.editCode != edit_code::abandoned || terminal.keysLeft() != 0)
        throw std::runtime_error("the editor did not take every key and end on Esc");
    long grown = static_cast<long>(p.text.size()) - static_cast<long>(start.text.size());
    if (grown < change.least || grown > change.most)
        throw std::runtime_error("the keys changed the text by " + std::to_string(grown) + " bytes, not " +
                                 std::to_string(change.least) + " to " + std::to_string(change.most));
    return seconds;
}

double fastestCall(const BenchText& start, int column, const std::string& keys, int calls, Change change = {}) {
    std::vector<double> times;
    for (int i = 0; i < calls; ++i) times.push_back(timeCall(start, column, keys, change));
    return *std::min_element(times.begin(), times.end());
}

std::string repeated(const std::string& key, int times) {
    std::string keys;
    for (int i = 0; i < times; ++i) keys += key;
    return keys;
}

// Typing as a sysop does: words and blanks, wrapping at the margin now and then.
std::string typedWords(int count) {
    const std::string words = "the quick brown fox jumps over the lazy dog ";
    std::string keys;
    for (int i = 0; i < count; ++i) keys += words[static_cast<std::size_t>(i) % words.size()];
    return keys;
}

std::string benchLine(int line) { return "Bulletin line " + std::to_string(line) + ": the sysop had something to say."; }

// The processor time of each key in a program under a pseudo-terminal, the keys sent one at a
// time, each after the screen settled from the one before: typed characters (words and blanks,
// inside a line) and Down (the cursor moving, the window scrolling). Printed as
// editor_type_<who>_in_pty and editor_down_<who>_in_pty.
void printKeyFigures(bench::PtySession& session, const std::string& who, int keys) {
    auto cpuSeconds = [&] {
        auto use = session.cpu();
        return use.preciseSeconds >= 0 ? use.preciseSeconds : use.seconds;
    };
    auto perKey = [&](const std::string& name, auto keyOf) {
        double before = cpuSeconds();
        for (int i = 0; i < keys; ++i) {
            session.send(keyOf(i));
            session.readUntilQuiet(30ms);
        }
        bench::printFigure(name, (cpuSeconds() - before) / keys * 1e6, "us/key", 1);
    };
    const std::string words = "the quick brown fox jumps over the lazy dog ";
    perKey("editor_type_" + who + "_in_pty", [&](int i) { return std::string(1, words[static_cast<std::size_t>(i) % words.size()]); });
    perKey("editor_down_" + who + "_in_pty", [](int) { return std::string(bench::xterm::down); });
}

// The real program in an 80x25 pseudo-terminal (xterm-256color), in the bulletin editor on a
// text of 300 lines, the cursor at the start of the text; then nano on a file of the same lines.
void printRealProgramFigures(int keys) {
    bench::TemporaryFolder folder;
    bench::prepareBoardFolder(folder.path());
    {
        bench::PtySession dezidu({bench::deziduBinary().string()}, folder.path(), 25, 80, "xterm-256color");
        bench::reachBulletinEditor(dezidu, "Benchmark");
        for (int line = 1; line <= 300; ++line) dezidu.send(benchLine(line) + "\r");
        dezidu.readUntilQuiet(500ms, 120s);
        dezidu.send(std::string(bench::xterm::home) + std::string(bench::xterm::home));
        dezidu.readUntilQuiet();
        printKeyFigures(dezidu, "real_program", keys);
        dezidu.terminate();
    }
    auto nano = bench::findOnPath("nano");
    if (nano.empty()) {
        std::printf("# GNU nano is not installed: its figures are left out\n");
        return;
    }
    {
        std::ofstream file(folder.path() / "bulletin.txt", std::ios::binary);
        for (int line = 1; line <= 300; ++line) file << benchLine(line) << '\n';
    }
    bench::PtySession session({nano.string(), "--ignorercfiles", "--breaklonglines", "--fill=71", "bulletin.txt"},
                              folder.path(), 25, 80, "xterm-256color");
    if (!session.waitFor("bulletin.txt", 10s)) throw std::runtime_error("nano did not show its screen within 10 s");
    session.readUntilQuiet();
    printKeyFigures(session, "nano", keys);
    session.terminate();
}

struct SizeCase {
    const char* label;
    std::size_t bytes;
    int calls;
};

}  // namespace

int main(int argc, char** argv) {
    int n = 1000;
    bool ptyOnly = false;
    for (int i = 1; i < argc; ++i) {
        if (std::string(argv[i]) == "--pty-only") ptyOnly = true;
        else n = std::atoi(argv[i]);
    }
    if (n <= 0) {
        std::fprintf(stderr, "bench_editor: the number of keys must be positive\n");
        return 2;
    }
    const SizeCase sizes[] = {{"64KiB", 64u << 10, 7}, {"1MiB", 1u << 20, 5}, {"16MiB", 16u << 20, 5}};
    const std::string del = extendedKey(scan::Del), home = extendedKey(scan::Home);
    const std::string pageDown = extendedKey(scan::PgDn), pageUp = extendedKey(scan::PgUp);
    const std::string ctrlY(1, ascii::CtrlY), ctrlU(1, ascii::CtrlU), enter(1, ascii::Enter);
    constexpr int kMidLine = 30;
    try {
        if (ptyOnly) {
            printRealProgramFigures(std::min(n, 300));
            return 0;
        }
        // One call whose time is not kept, so that the first figure finds the caches and the
        // allocator as the others do.
        timeCall(makeText(sizes[0].bytes), kMidLine, typedWords(n), {n, 2L * n});
        for (const auto& size : sizes) {
            auto text = makeText(size.bytes);
            auto withEmptyLines = makeText(size.bytes, n + 1);
            std::string suffix = std::string("_") + size.label;
            double open = fastestCall(text, kMidLine, "", size.calls);
            double openEmpty = fastestCall(withEmptyLines, 0, "", size.calls);
            auto perKey = [&](double seconds, double base, int keys = 0) { return (seconds - base) / (keys ? keys : n) * 1e6; };

            bench::printFigure("editor_open_and_esc" + suffix, open * 1e3, "ms");
            bench::printFigure("editor_type_middle" + suffix,
                               perKey(fastestCall(text, kMidLine, typedWords(n), size.calls, {n, 2L * n}), open), "us/key");
            bench::printFigure("editor_enter" + suffix,
                               perKey(fastestCall(text, kMidLine, repeated(enter, n), size.calls, {2L * n, 2L * n}), open), "us/key");
            // Del on an empty line joins the next (empty) line to it, every time.
            bench::printFigure("editor_del_join_lines" + suffix,
                               perKey(fastestCall(withEmptyLines, 0, repeated(del, n), size.calls, {-2L * n, -2L * n}), openEmpty),
                               "us/key");
            // Each ^Y takes a whole news line of some 60 bytes.
            double deleted = fastestCall(text, kMidLine, repeated(ctrlY, n), size.calls, {-100L * n, -50L * n});
            bench::printFigure("editor_ctrl_y" + suffix, perKey(deleted, open), "us/key");
            // ^U after as many ^Y: the call's time less that of the ^Y alone.
            bench::printFigure("editor_ctrl_u" + suffix,
                               perKey(fastestCall(text, kMidLine, repeated(ctrlY, n) + repeated(ctrlU, n), size.calls, {0, 0}),
                                      deleted),
                               "us/key");
            bench::printFigure("editor_pgdn_pgup" + suffix,
                               perKey(fastestCall(text, kMidLine, repeated(pageDown + pageUp, n / 2), size.calls), open, n / 2 * 2),
                               "us/key");
            // The first two go to the start of the line and then of the text; each one after them
            // finds the cursor at the start of an unscrolled line and takes the same second step.
            bench::printFigure("editor_home_twice" + suffix,
                               perKey(fastestCall(text, kMidLine, repeated(home, n), size.calls), open), "us/key");
        }
        printRealProgramFigures(std::min(n, 300));
    } catch (const std::exception& e) {
        std::fprintf(stderr, "bench_editor: %s\n", e.what());
        return 1;
    }
    return 0;
}
