// Drawing a large ANSI news file by the streaming interpreter, at a quarter, a half and the whole
// of its size (time per MiB stays the same: the drawing is linear), each drawing a process of
// its own whose peak memory wait4 gives, beside `head -c` reading the same bytes, in turn, several
// rounds. Prints one "name value unit" line for each figure.
//
//   bench_ansi_screen [MiB of news, default 64] [folder for the file, default the system's temp]
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "bench_folder.hpp"
#include "publish/readers/ansi_screen.hpp"
#include "publish/colour_table.hpp"
#include "platform/files/file_reader.hpp"
#include "platform/files/file_system.hpp"
#include "publish/ansi_format.hpp"
#include "publish/news_files.hpp"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

double secondsSince(Clock::time_point start) { return std::chrono::duration<double>(Clock::now() - start).count(); }

// Bulletins as Dezidu writes them, in turning colours, until the file holds `bytes`.
std::string newsOf(std::uintmax_t bytes) {
    std::string news;
    news.reserve(bytes + 4096);
    for (long bulletin = 0; news.size() < bytes; ++bulletin) {
        auto colour = [&](int n) { return std::string(dezidu::ColourTable[static_cast<std::size_t>(1 + (bulletin + n) % 15)]); };
        news += dezidu::dividerLine(colour(0) + "=", colour(1) + "-") + "\r\n\r\n";
        news += "\x1b[1;37mSubject : \x1b[1;32mBulletin " + std::to_string(bulletin) + "\r\n";
        news += "\x1b[1;37mDate    : \x1b[1;32m03-07-1994\r\n\r\n" + colour(2);
        for (int line = 0; line < 12; ++line)
            news += "The sysop had something to say to the callers, line " + std::to_string(line) + ".\r\n";
        news += "\r\n\x1b[1;33mPosted with Dezidu\r\n";
    }
    return news;
}

struct Run {
    double seconds = 0;
    double peakMiB = 0;
    std::int64_t rows = 0;
};

// The first `bytes` of the file drawn by the streaming interpreter, in a child process of its own,
// read from disk a piece at a time and no row kept: its time, its peak memory (wait4) and the rows.
Run drawInChild(const fs::path& file, std::uintmax_t bytes) {
    int pipeEnds[2];
    if (::pipe(pipeEnds) != 0) throw std::runtime_error("cannot make a pipe");
    auto started = Clock::now();
    pid_t pid = ::fork();
    if (pid < 0) throw std::runtime_error("cannot fork");
    if (pid == 0) {
        ::close(pipeEnds[0]);
        struct Rows : dezidu::AnsiListener {
            std::int64_t count = 0;
            void finishedRow(std::int64_t, dezidu::AnsiRow) override { ++count; }
        } rows;
        dezidu::AnsiInterpreter interpreter;
        dezidu::FileReader reader(dezidu::systemFileSystem(), file.string());
        std::vector<char> buffer(256 * 1024);
        for (std::uintmax_t left = bytes; left > 0;) {
            auto n = reader.read(buffer.data(), std::min<std::uintmax_t>(left, buffer.size()));
            if (n == 0) break;
            interpreter.feed(std::string_view(buffer.data(), n), rows);
            left -= n;
        }
        interpreter.finish(rows);
        ::write(pipeEnds[1], &rows.count, sizeof rows.count);
        ::_exit(0);
    }
    ::close(pipeEnds[1]);
    Run run;
    if (::read(pipeEnds[0], &run.rows, sizeof run.rows) != sizeof run.rows) run.rows = -1;
    ::close(pipeEnds[0]);
    int status = 0;
    rusage usage{};
    ::wait4(pid, &status, 0, &usage);
    run.seconds = secondsSince(started);
    run.peakMiB = static_cast<double>(usage.ru_maxrss) / 1024;
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0 || run.rows < 0) throw std::runtime_error("the drawing failed");
    return run;
}

// `cat` of the first `bytes` of the file, as a process: its time.
double catInChild(const fs::path& file, std::uintmax_t bytes) {
    auto started = Clock::now();
    std::string command = "head -c " + std::to_string(bytes) + " '" + file.string() + "' > /dev/null";
    if (std::system(command.c_str()) != 0) throw std::runtime_error("head failed");
    return secondsSince(started);
}

double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

void print(const char* name, double value, const char* unit) { std::printf("%s %.3f %s\n", name, value, unit); }

}  // namespace

int main(int argc, char** argv) {
    using namespace dezidu;
    std::uintmax_t mib = argc > 1 ? std::strtoull(argv[1], nullptr, 10) : 64;
    fs::path base = argc > 2 ? fs::path(argv[2]) : fs::temp_directory_path();
    constexpr int kRounds = 5;
    int status = 0;
    try {
        BenchFolder folder(base);
        fs::path file = fs::current_path() / "news.ans";
        {
            std::ofstream out(file, std::ios::binary);
            std::string news = newsOf(mib << 20);
            out.write(news.data(), static_cast<std::streamsize>(news.size()));
        }
        auto size = fs::file_size(file);
        catInChild(file, size);  // into the page cache: every figure is of a read from it
        for (int part : {4, 2, 1}) {
            std::uintmax_t bytes = size / static_cast<std::uintmax_t>(part);
            std::vector<double> draws, cats;
            double peak = 0;
            std::int64_t rows = 0;
            for (int round = 0; round < kRounds; ++round) {  // each beside its peer in turn
                auto run = drawInChild(file, bytes);
                draws.push_back(run.seconds);
                peak = std::max(peak, run.peakMiB);
                rows = run.rows;
                cats.push_back(catInChild(file, bytes));
            }
            double partMiB = static_cast<double>(bytes) / (1 << 20);
            std::string name = "draw_1_of_" + std::to_string(part);
            print((name + "_size").c_str(), partMiB, "MiB");
            print((name + "_rows").c_str(), static_cast<double>(rows), "rows");
            print((name + "_time_min").c_str(), *std::min_element(draws.begin(), draws.end()), "s");
            print((name + "_time_median").c_str(), median(draws), "s");
            print((name + "_time_per_mib").c_str(), median(draws) / partMiB * 1000, "ms/MiB");
            print((name + "_head_time_median").c_str(), median(cats), "s");
            print((name + "_to_head_ratio").c_str(), median(draws) / median(cats), "x");
            print((name + "_peak_memory").c_str(), peak, "MiB (the drawing's own process)");
        }
    } catch (const std::exception& e) {
        std::fprintf(stderr, "bench_ansi_screen: %s\n", e.what());
        status = 1;
    }
    return status;
}
