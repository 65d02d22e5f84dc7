// Publishing a bulletin into a large pair of news files with the real command, each round beside
// the rewrite limit on the same cache state. Prints one "name value unit" line for each figure.
//
//   bench_publish [MiB per news file, default 256] [folder for the files, default the system's temp]
//                 [rounds, default 5]
#include <fcntl.h>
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
#include "pty_session.hpp"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

double secondsSince(Clock::time_point start) { return std::chrono::duration<double>(Clock::now() - start).count(); }

// Writes `bytes` of news lines, a block at a time, so that making the file takes little memory.
void writeNewsFile(const fs::path& path, std::uintmax_t bytes, bool coloured) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    std::string block;
    std::uintmax_t written = 0;
    for (long line = 0; written < bytes; ++line) {
        block += coloured ? "\x1b[0;37m" : "";
        block += "Bulletin line " + std::to_string(line) + ": the sysop had something to say to the callers.\r\n";
        if (block.size() >= (1u << 20)) {
            out.write(block.data(), static_cast<std::streamsize>(block.size()));
            written += block.size();
            block.clear();
        }
    }
    if (!out) throw std::runtime_error("cannot write " + path.string());
}

void print(const char* name, double value, const char* unit) { std::printf("%s %.3f %s\n", name, value, unit); }

struct Sample {
    double seconds = 0;
    double peakMiB = 0;
};

// `argv` run as a process with its output thrown away: its time and peak memory (wait4).
Sample runProcess(const std::vector<std::string>& argv) {
    auto started = Clock::now();
    pid_t pid = fork();
    if (pid < 0) throw std::runtime_error("cannot fork");
    if (pid == 0) {
        int null = open("/dev/null", O_WRONLY);
        dup2(null, 1);
        dup2(null, 2);
        std::vector<char*> args;
        for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
        args.push_back(nullptr);
        execvp(args[0], args.data());
        _exit(127);
    }
    int status = 0;
    rusage usage{};
    wait4(pid, &status, 0, &usage);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) throw std::runtime_error(argv[0] + " failed");
    return {secondsSince(started), static_cast<double>(usage.ru_maxrss) / 1024};
}

double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

}  // namespace

// `dezidu post` of a bulletin of two lines on top of both news files, as a process, beside the
// limit of a rewrite of both with the bulletin on top (cat new old > tmp, sync, rename), in turn,
// several rounds: the minimum and the median of each, the ratio of the medians, the peak memory.
int main(int argc, char** argv) {
    using namespace dezidu;
    std::uintmax_t mib = argc > 1 ? std::strtoull(argv[1], nullptr, 10) : 256;
    fs::path base = argc > 2 ? fs::path(argv[2]) : fs::temp_directory_path();
    int rounds = argc > 3 ? std::atoi(argv[3]) : 5;
    int status = 0;
    try {
        BenchFolder folder(base);
        bench::prepareBoardFolder(fs::current_path());
        writeNewsFile("NEWS.TXT", mib << 20, false);
        writeNewsFile("NEWS.ANS", mib << 20, true);
        {
            std::ofstream body("body.txt", std::ios::binary);
            body << "A bulletin of two lines,\nas the sysop wrote it.\n";
        }
        double newsMiB = static_cast<double>(fs::file_size("NEWS.TXT") + fs::file_size("NEWS.ANS")) / (1 << 20);
        runProcess({"cat", "NEWS.TXT", "NEWS.ANS"});  // both in the page cache for every round
        std::string dezidu = bench::deziduBinary().string();
        std::vector<double> posts, rewrites;
        double peak = 0;
        for (int round = 0; round < rounds; ++round) {
            auto post = runProcess({dezidu, "post", "-s", "Benchmark " + std::to_string(round), "body.txt"});
            posts.push_back(post.seconds);
            peak = std::max(peak, post.peakMiB);
            rewrites.push_back(runProcess({"sh", "-c",
                                           "cat body.txt NEWS.TXT > a.tmp && cat body.txt NEWS.ANS > b.tmp && "
                                           "sync a.tmp b.tmp && mv a.tmp rewritten.txt && mv b.tmp rewritten.ans"})
                                   .seconds);
        }
        print("publish_news_files_size", newsMiB, "MiB (both)");
        print("post_time_min", *std::min_element(posts.begin(), posts.end()), "s");
        print("post_time_median", median(posts), "s");
        print("rewrite_limit_time_min", *std::min_element(rewrites.begin(), rewrites.end()), "s");
        print("rewrite_limit_time_median", median(rewrites), "s");
        print("post_to_rewrite_limit_ratio", median(posts) / median(rewrites), "x");
        print("post_time_per_mib", median(posts) / newsMiB * 1000, "ms/MiB");
        print("post_peak_memory", peak, "MiB (the post's own process)");
    } catch (const std::exception& e) {
        std::fprintf(stderr, "bench_publish: %s\n", e.what());
        status = 1;
    }
    return status;
}
