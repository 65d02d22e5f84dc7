// The commands that read the news files, run as the sysop runs them (each a process of its own,
// its peak resident memory from wait4), each beside its peer in turn, several rounds, on a pair of
// news files of 1, 16 and 256 MiB that Dezidu's own bulletins fill:
//   view    to its first screen, beside `less -R` to its first screen (both under a pty)
//   check   beside `wc -l` of both files
//   remove  of one bulletin, beside the rewrite limit: cat of each file into a new one, sync, rename
//   trim    --keep 10, beside one read of both files plus the bytes trim writes, synced
// Prints one "name value unit" line for each figure: the minimum and the median of each, the
// ratio of the medians beside its goal, and the time per MiB (linear: the same at every size).
//
//   bench_readers [MiB ...] (default 1 16 256) [--rounds N] [--folder DIR] [--view-only]
// --view-only: the view figures alone (view beside less), without check, remove and trim.
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "command_runs.hpp"

namespace {

namespace fs = std::filesystem;
using namespace dezidu::bench;

void report(const std::string& name, const Figures& command, const std::string& peer, const Figures& peers,
            double goalRatio, double goalMiB, double mib) {
    printFigure(name + "_min", command.min(), "s", 4);
    printFigure(name + "_median", command.median(), "s", 4);
    printFigure(name + "_" + peer + "_min", peers.min(), "s", 4);
    printFigure(name + "_" + peer + "_median", peers.median(), "s", 4);
    double ratio = command.median() / peers.median();
    printFigure(name + "_to_" + peer + "_ratio", ratio, ratio <= goalRatio ? "x (met: goal at most)" : "x (missed: goal at most)");
    printFigure(name + "_ratio_goal", goalRatio, "x");
    double peak = command.peak();
    printFigure(name + "_peak_memory", peak, peak < goalMiB ? "MiB (met: goal under 16)" : "MiB (missed: goal under 16)");
    printFigure(name + "_" + peer + "_peak_memory", peers.peak(), "MiB");
    printFigure(name + "_time_per_mib", command.median() / mib * 1000, "ms/MiB");
}

void benchSize(std::uintmax_t mib, int rounds, const fs::path& base, bool viewOnly) {
    TemporaryFolder scratch;
    fs::path folder = scratch.path();
    prepareBoardFolder(folder);
    auto pair = writeNewsPair(folder, mib << 20);
    fs::copy_file(folder / "NEWS.TXT", folder / "plain.orig");
    fs::copy_file(folder / "NEWS.ANS", folder / "ansi.orig");
    (void)base;
    std::string dezidu = deziduBinary().string();
    std::string lessBinary = findOnPath("less").string();
    if (lessBinary.empty()) throw std::runtime_error("less is not on the PATH");
    std::string size = std::to_string(mib) + "MiB";
    double fileMiB = static_cast<double>(fs::file_size(folder / "NEWS.TXT") + fs::file_size(folder / "NEWS.ANS")) / (1 << 20);
    printFigure("files_" + size, fileMiB, "MiB (both)");
    // Both read once so that every round finds them in the page cache.
    runProcess({"cat", "NEWS.TXT", "NEWS.ANS", "plain.orig", "ansi.orig"}, folder);

    Figures view, less, check, wc, remove, rewrite, trim, readAndWrite;
    for (int round = 0; round < rounds; ++round) {
        view.samples.push_back(firstScreen({dezidu, "view", "NEWS.ANS"}, folder, pair.marker));
        less.samples.push_back(firstScreen({lessBinary, "-R", "NEWS.ANS"}, folder, pair.marker));
        if (viewOnly) continue;
        check.samples.push_back(runProcess({dezidu, "check"}, folder));
        wc.samples.push_back(runProcess({"wc", "-l", "NEWS.TXT", "NEWS.ANS"}, folder));
    }
    if (viewOnly) {
        report("view_" + size, view, "less", less, 2.0, 16, fileMiB / 2);
        return;
    }
    // Each remove takes out the newest bulletin: the files stay as large.
    for (int round = 0; round < rounds; ++round) {
        remove.samples.push_back(runProcess({dezidu, "remove", "1"}, folder));
        rewrite.samples.push_back(runProcess(
            {"sh", "-c",
             "cat NEWS.TXT > a.tmp && cat NEWS.ANS > b.tmp && sync a.tmp b.tmp && mv a.tmp NEWS.TXT && mv b.tmp NEWS.ANS"},
            folder));
    }
    std::string peerWrites = "cat NEWS.TXT NEWS.ANS > /dev/null && head -c " + std::to_string(pair.plainKept) +
                             " NEWS.TXT > a.tmp && head -c " + std::to_string(pair.ansiKept) +
                             " NEWS.ANS > b.tmp && sync a.tmp b.tmp && rm a.tmp b.tmp";
    for (int round = 0; round < rounds; ++round) {
        runProcess({"cp", "plain.orig", "NEWS.TXT"}, folder);
        runProcess({"cp", "ansi.orig", "NEWS.ANS"}, folder);
        trim.samples.push_back(runProcess({dezidu, "trim", "--keep", "10"}, folder));
        runProcess({"cp", "plain.orig", "NEWS.TXT"}, folder);
        runProcess({"cp", "ansi.orig", "NEWS.ANS"}, folder);
        readAndWrite.samples.push_back(runProcess({"sh", "-c", peerWrites}, folder));
    }
    report("view_" + size, view, "less", less, 2.0, 16, fileMiB / 2);
    report("check_" + size, check, "wc", wc, 10.0, 16, fileMiB);
    report("remove_" + size, remove, "rewrite", rewrite, 1.3, 16, fileMiB);
    report("trim_" + size, trim, "read_and_write", readAndWrite, 1.3, 16, fileMiB);
}

}  // namespace

int main(int argc, char** argv) {
    std::vector<std::uintmax_t> sizes;
    int rounds = 5;
    fs::path base = fs::temp_directory_path();
    bool viewOnly = false;
    for (int i = 1; i < argc; ++i) {
        std::string arg = argv[i];
        if (arg == "--rounds" && i + 1 < argc) rounds = std::atoi(argv[++i]);
        else if (arg == "--folder" && i + 1 < argc) base = argv[++i];
        else if (arg == "--view-only") viewOnly = true;
        else sizes.push_back(std::strtoull(argv[i], nullptr, 10));
    }
    if (sizes.empty()) sizes = {1, 16, 256};
    try {
        for (auto mib : sizes) benchSize(mib, mib >= 256 ? std::min(rounds, 3) : rounds, base, viewOnly);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "bench_readers: %s\n", e.what());
        return 1;
    }
    return 0;
}
