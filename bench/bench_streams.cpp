// The commands that once read a whole news file into memory, run as the board or the sysop runs
// them (each a process of its own, its peak resident memory from wait4), each beside its peer in
// turn, several rounds, on a pair of news files of 1, 16 and 256 MiB that Dezidu's own bulletins
// fill:
//   door     a caller who has seen every bulletin, on a socket as DOOR32.SYS hands it over: the
//            whole ANSI file read and "no new bulletins" sent; beside `cat` of the ANSI file
//   news     every bulletin's bytes on standard output; beside `cat` of the ANSI file
//   repair   --from plain of the pair whose ANSI file lacks its newest bulletin; beside the
//            rewrite limit: cat of each file into a new one, sync, rename
//   view -   the ANSI file piped in, to its first screen (under a pty); beside `less -R` reading
//            the same pipe
//   edit     of the newest bulletin, its subject changed, its body from a file; beside the
//            rewrite limit
// Prints one "name value unit" line for each figure: the minimum and the median of each, the
// ratio of the medians, the peak memory beside the goal of 16 MiB, and the time per MiB.
// $DEZIDU_BINARY names another build to measure (an older one, for the figures before a change).
//
//   bench_streams [MiB ...] (default 1 16 256) [--rounds N]
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "command_runs.hpp"

namespace {

namespace fs = std::filesystem;
using namespace dezidu::bench;

constexpr int kCallerSocket = 5;  // the descriptor the door's caller is handed at

// `argv` run with the caller's end of a socket at kCallerSocket, as a board runs a door of
// DOOR32.SYS: `keys` wait on the line from the start, and every byte that comes back is read.
// Gives its time and peak memory, and how many bytes the caller got.
Sample runOnSocket(const std::vector<std::string>& argv, const fs::path& folder, const std::string& keys,
                   std::size_t& received) {
    int sockets[2];
    if (::socketpair(AF_UNIX, SOCK_STREAM, 0, sockets) != 0) throw std::runtime_error("cannot make a socket pair");
    if (::write(sockets[0], keys.data(), keys.size()) != static_cast<ssize_t>(keys.size()))
        throw std::runtime_error("cannot send the keys");
    auto started = Clock::now();
    pid_t pid = ::fork();
    if (pid < 0) throw std::runtime_error("cannot fork");
    if (pid == 0) {
        ::close(sockets[0]);
        ::dup2(sockets[1], kCallerSocket);
        execIn(folder, argv);
    }
    ::close(sockets[1]);
    received = 0;
    std::vector<char> piece(1 << 16);
    for (;;) {
        auto n = ::read(sockets[0], piece.data(), piece.size());
        if (n <= 0) break;
        received += static_cast<std::size_t>(n);
    }
    ::close(sockets[0]);
    return waitFor(pid, started, argv);
}

void report(const std::string& name, const Figures& command, const std::string& peer, const Figures& peers, double mib) {
    printFigure(name + "_min", command.min(), "s", 4);
    printFigure(name + "_median", command.median(), "s", 4);
    printFigure(name + "_" + peer + "_min", peers.min(), "s", 4);
    printFigure(name + "_" + peer + "_median", peers.median(), "s", 4);
    printFigure(name + "_to_" + peer + "_ratio", command.median() / peers.median(), "x");
    double peak = command.peak();
    printFigure(name + "_peak_memory", peak, peak < 16 ? "MiB (met: goal under 16)" : "MiB (missed: goal under 16)");
    printFigure(name + "_" + peer + "_peak_memory", peers.peak(), "MiB");
    printFigure(name + "_time_per_mib", command.median() / mib * 1000, "ms/MiB");
}

void benchSize(std::uintmax_t mib, int rounds) {
    TemporaryFolder scratch;
    fs::path folder = scratch.path();
    prepareBoardFolder(folder);
    auto pair = writeNewsPair(folder, mib << 20);
    std::string dezidu = deziduBinary().string();
    std::string lessBinary = findOnPath("less").string();
    if (lessBinary.empty()) throw std::runtime_error("less is not on the PATH");
    std::string size = std::to_string(mib) + "MiB";
    double ansiMiB = static_cast<double>(fs::file_size(folder / "NEWS.ANS")) / (1 << 20);
    double pairMiB = ansiMiB + static_cast<double>(fs::file_size(folder / "NEWS.TXT")) / (1 << 20);
    printFigure("ansi_file_" + size, ansiMiB, "MiB");
    // The ANSI file without its newest bulletin, for each repair.
    runProcess({"sh", "-c", "tail -c +" + std::to_string(pair.firstAnsiBlock + 1) + " NEWS.ANS > lacking.ans"}, folder);
    runProcess({"cat", "NEWS.TXT", "NEWS.ANS", "lacking.ans"}, folder);

    // The caller's first call sees everything (nonstop, then a key at the end) and leaves a mark.
    {
        std::ofstream drop(folder / "DOOR32.SYS", std::ios::binary);
        drop << "2\r\n" << kCallerSocket << "\r\n38400\r\nBoard 1.0\r\n1\r\nJane Doe\r\nJane\r\n110\r\n600\r\n1\r\n1\r\n";
    }
    std::size_t received = 0;
    runOnSocket({dezidu, "door", "DOOR32.SYS"}, folder, "N  ", received);

    Figures door, doorCat, news, newsCat, repair, rewrite, view, less, edit, editRewrite;
    for (int round = 0; round < rounds; ++round) {
        door.samples.push_back(runOnSocket({dezidu, "door", "DOOR32.SYS"}, folder, " ", received));
        if (received > 4096) throw std::runtime_error("the door showed a caller who has seen everything " +
                                                      std::to_string(received) + " bytes");
        doorCat.samples.push_back(runProcess({"cat", "NEWS.ANS"}, folder));
        news.samples.push_back(runProcess({dezidu, "news"}, folder));
        newsCat.samples.push_back(runProcess({"cat", "NEWS.ANS"}, folder));
    }
    for (int round = 0; round < rounds; ++round) {
        runProcess({"cp", "lacking.ans", "NEWS.ANS"}, folder);
        repair.samples.push_back(runProcess({dezidu, "repair", "--from", "plain"}, folder));
        rewrite.samples.push_back(runProcess(
            {"sh", "-c",
             "cat NEWS.TXT > a.tmp && cat NEWS.ANS > b.tmp && sync a.tmp b.tmp && mv a.tmp NEWS.TXT && mv b.tmp NEWS.ANS"},
            folder));
    }
    for (int round = 0; round < rounds; ++round) {
        view.samples.push_back(firstScreen({"/bin/sh", "-c", "cat NEWS.ANS | " + dezidu + " view -"}, folder, pair.marker));
        less.samples.push_back(firstScreen({"/bin/sh", "-c", "cat NEWS.ANS | " + lessBinary + " -R"}, folder, pair.marker));
    }
    // Last: each edit changes the first screen.
    {
        std::ofstream body(folder / "body.txt", std::ios::binary);
        body << "The bulletin written again.\n";
    }
    for (int round = 0; round < rounds; ++round) {
        edit.samples.push_back(runProcess({dezidu, "edit", "1", "-s", "Edited " + std::to_string(round), "body.txt"}, folder));
        editRewrite.samples.push_back(runProcess(
            {"sh", "-c",
             "cat NEWS.TXT > a.tmp && cat NEWS.ANS > b.tmp && sync a.tmp b.tmp && mv a.tmp NEWS.TXT && mv b.tmp NEWS.ANS"},
            folder));
    }
    report("door_" + size, door, "cat", doorCat, ansiMiB);
    report("news_" + size, news, "cat", newsCat, ansiMiB);
    report("repair_" + size, repair, "rewrite", rewrite, pairMiB);
    report("view_stdin_" + size, view, "less", less, ansiMiB);
    report("edit_" + size, edit, "rewrite", editRewrite, pairMiB);
}

}  // namespace

int main(int argc, char** argv) {
    std::vector<std::uintmax_t> sizes;
    int rounds = 5;
    for (int i = 1; i < argc; ++i) {
        std::string arg = argv[i];
        if (arg == "--rounds" && i + 1 < argc) rounds = std::atoi(argv[++i]);
        else sizes.push_back(std::strtoull(argv[i], nullptr, 10));
    }
    if (sizes.empty()) sizes = {1, 16, 256};
    try {
        for (auto mib : sizes) benchSize(mib, mib >= 256 ? std::min(rounds, 3) : rounds);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "bench_streams: %s\n", e.what());
        return 1;
    }
    return 0;
}
