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

#include "pty_session.hpp"
#include "publish/colour_table.hpp"

namespace {

namespace fs = std::filesystem;
using namespace dezidu::bench;

double secondsSince(Clock::time_point start) { return std::chrono::duration<double>(Clock::now() - start).count(); }

struct Sample {
    double seconds = 0;
    double peakMiB = 0;
};

// `argv` run in `folder` with its output thrown away; its time and peak memory.
Sample runProcess(const std::vector<std::string>& argv, const fs::path& folder) {
    auto started = Clock::now();
    pid_t pid = ::fork();
    if (pid < 0) throw std::runtime_error("cannot fork");
    if (pid == 0) {
        if (::chdir(folder.c_str()) != 0) ::_exit(126);
        int null = ::open("/dev/null", O_WRONLY);
        ::dup2(null, 1);
        ::dup2(null, 2);
        std::vector<char*> args;
        for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
        args.push_back(nullptr);
        ::execvp(args[0], args.data());
        ::_exit(127);
    }
    int status = 0;
    rusage usage{};
    ::wait4(pid, &status, 0, &usage);
    Sample sample{secondsSince(started), static_cast<double>(usage.ru_maxrss) / 1024};
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
        throw std::runtime_error(argv[0] + (argv.size() > 1 ? " " + argv[1] : "") + " failed (status " +
                                 std::to_string(status) + ")");
    return sample;
}

// The first screen of `argv` under a pty: from its start until `marker`, the text of the 24th
// row, is on the terminal; then q.
Sample firstScreen(const std::vector<std::string>& argv, const fs::path& folder, const std::string& marker) {
    PtySession session(argv, folder);
    if (!session.waitFor(marker, 60s))
        throw std::runtime_error(argv[0] + " never showed its first screen; it wrote: " + session.output().substr(0, 2000));
    double seconds = secondsSince(session.started());
    session.send("q");
    if (!session.waitForEnd(60s)) throw std::runtime_error(argv[0] + " did not leave on q");
    return {seconds, static_cast<double>(session.peakMemoryKiB()) / 1024};
}

// Bulletins as Dezidu writes them, in both files, until each holds `bytes`, over a line of
// old news. What the first 10 bulletins and the old news take in each file, for trim's peer.
struct NewsPair {
    std::uintmax_t plainKept = 0, ansiKept = 0;
    std::string marker;  // the text of the 24th line, the last of the first screen
};

NewsPair writeNewsPair(const fs::path& folder, std::uintmax_t bytes) {
    std::ofstream plain(folder / "NEWS.TXT", std::ios::binary | std::ios::trunc);
    std::ofstream ansi(folder / "NEWS.ANS", std::ios::binary | std::ios::trunc);
    NewsPair pair;
    std::string p, a;
    std::uintmax_t written = 0;
    int line = 0;
    auto both = [&](const std::string& plainLine, const std::string& ansiLine) {
        p += plainLine + "\r\n";
        a += ansiLine + "\r\n";
        if (++line == 24) pair.marker = plainLine;
    };
    const std::string divider = [] {
        std::string d;
        for (int position = 1; position <= 79; ++position) d += position % 2 ? "=" : "-";
        return d;
    }();
    for (long bulletin = 0; written < bytes; ++bulletin) {
        std::string colour(dezidu::ColourTable[static_cast<std::size_t>(1 + bulletin % 15)]);
        std::string ansiDivider;
        for (int position = 1; position <= 79; ++position) ansiDivider += colour + (position % 2 ? "=" : "-");
        char date[16];
        std::snprintf(date, sizeof date, "%02ld-%02ld-%04ld", 1 + bulletin % 12, 1 + bulletin % 28, 1999 - bulletin % 5);
        std::string subject = "Bulletin " + std::to_string(bulletin);
        both(divider, ansiDivider);
        both("", "");
        both("Subject : " + subject, "\x1b[1;37mSubject : \x1b[1;32m" + subject);
        both(std::string("Date    : ") + date, std::string("\x1b[1;37mDate    : \x1b[1;32m") + date);
        both("", "");
        // The first bulletin runs past the first screen, so that its 24th line is a line of text.
        for (int body = 0; body < (bulletin == 0 ? 30 : 12); ++body) {
            std::string text = "Sysop-news-line-" + std::to_string(line + 1) + ".";
            both(text, body == 0 ? "\x1b[0;36m" + text : text);
        }
        both("", "");
        both("Posted with Dezidu", "\x1b[1;33mPosted with Dezidu");
        if (bulletin == 9) {
            pair.plainKept = written + p.size();
            pair.ansiKept = written + a.size();
        }
        if (p.size() >= (1u << 20)) {
            plain << p;
            ansi << a;
            written += p.size();
            p.clear();
            a.clear();
        }
    }
    plain << p << "Old news of the board.\r\n";
    ansi << a << "Old news of the board.\r\n";
    pair.plainKept += 24;
    pair.ansiKept += 24;
    if (!plain || !ansi) throw std::runtime_error("cannot write the news files");
    return pair;
}

struct Figures {
    std::vector<Sample> samples;
    double min() const {
        double m = samples.front().seconds;
        for (const auto& s : samples) m = std::min(m, s.seconds);
        return m;
    }
    double median() const {
        std::vector<double> t;
        for (const auto& s : samples) t.push_back(s.seconds);
        std::sort(t.begin(), t.end());
        return t[t.size() / 2];
    }
    double peak() const {
        double m = 0;
        for (const auto& s : samples) m = std::max(m, s.peakMiB);
        return m;
    }
};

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
