// Publishing a bulletin with the web page and the feed beside the news files, against publishing
// the pair alone, at 1, 16 and 256 MiB of news per file: each publication runs in a process of
// its own, the two in turn for several rounds; of each, the least and the median time and peak
// memory (from wait4), and the ratio of the medians and of the least times (1.5x at most is the
// aim). Each round starts from the same files, as a publication with the page and the feed left
// them. Prints one "name value unit" line for each
// figure.
//
//   bench_web [MiB per news file ...] [--rounds N] [--folder FOLDER]
//   (default: 1 16 256, 5 rounds, the system's temp)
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
#include "config/settings.hpp"
#include "platform/files/file_system.hpp"
#include "platform/files/files.hpp"
#include "platform/machine/calendar_date.hpp"
#include "publish/publication.hpp"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

// News of `bytes`: bulletins of Dezidu's form, coloured in the ANSI file, so that the page has
// articles to draw and the feed entries to take.
void writeNewsFile(const fs::path& path, std::uintmax_t bytes, bool coloured) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    std::string block;
    std::uintmax_t written = 0;
    auto c = [&](const char* sgr) { return coloured ? std::string(sgr) : std::string(); };
    for (long n = 0; written < bytes; ++n) {
        for (int i = 0; i < 79; ++i) block += c(i % 2 ? "\x1b[1;34m" : "\x1b[1;36m") + (i % 2 ? "-" : "=");
        block += "\r\n\r\n" + c("\x1b[1;37m") + "Subject : " + c("\x1b[1;32m") + "Bulletin " + std::to_string(n) + "\r\n";
        block += c("\x1b[1;37m") + "Date    : " + c("\x1b[1;32m") + "01-30-1996\r\n\r\n" + c("\x1b[1;36m");
        for (int line = 0; line < 12; ++line)
            block += "Line " + std::to_string(line) + " of the bulletin: the sysop had something to say.\r\n";
        block += "\r\n" + c("\x1b[1;33m") + "Posted with Dezidu\r\n";
        if (block.size() >= (1u << 20)) {
            out.write(block.data(), static_cast<std::streamsize>(block.size()));
            written += block.size();
            block.clear();
        }
    }
    out << "\r\n";
    if (!out) throw std::runtime_error("cannot write " + path.string());
}

struct Run {
    double seconds = 0;
    double peakMiB = 0;
};

// One publication in a child process: its time and its peak memory.
Run publishInChild(bool web, const char* text = "A bulletin of two lines,\r\nas the editor saves it.\r\n") {
    {
        std::ofstream body("dezidu.tmp", std::ios::binary);
        body << text;
    }
    auto started = Clock::now();
    pid_t child = fork();
    if (child == 0) {
        int status = 0;
        try {
            using namespace dezidu;
            Files files(systemFileSystem());
            Settings settings{"=", "-", "12", "14", "11", "NEWS.TXT", "NEWS.ANS"};
            if (web) {
                settings.htmlPath = "news.html";
                settings.feedPath = "news.atom";
                settings.boardName = "Benchmark";
            }
            publishBulletin(files, settings, {"Benchmark", localToday()});
        } catch (const std::exception& e) {
            std::fprintf(stderr, "bench_web: %s\n", e.what());
            status = 1;
        }
        _exit(status);
    }
    int status = 0;
    rusage usage{};
    if (child < 0 || wait4(child, &status, 0, &usage) != child || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
        throw std::runtime_error("the publication failed");
    Run run;
    run.seconds = std::chrono::duration<double>(Clock::now() - started).count();
    run.peakMiB = static_cast<double>(usage.ru_maxrss) / 1024;
    return run;
}

void print(const std::string& name, double value, const char* unit) { std::printf("%s %.3f %s\n", name.c_str(), value, unit); }

double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    auto n = values.size();
    return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

double least(const std::vector<double>& values) { return *std::min_element(values.begin(), values.end()); }

struct Rounds {
    std::vector<double> seconds, peakMiB;
    void add(const Run& run) {
        seconds.push_back(run.seconds);
        peakMiB.push_back(run.peakMiB);
    }
};

constexpr const char* kOutputs[] = {"news.txt", "news.ans", "news.html", "news.atom"};

// The files as each round finds them: as the last publication left them, the page and the feed
// beside the pair (links to the files kept aside, so that each is the very file it was).
void restoreNews() {
    for (const char* name : kOutputs) {
        fs::remove(name);
        fs::create_hard_link(std::string(name) + ".kept", name);
    }
}

// Publishes one bulletin with the page and the feed over the news written, and keeps what it
// leaves aside for the rounds.
void prepareNews() {
    fs::copy_file("news.txt.orig", "news.txt", fs::copy_options::overwrite_existing);
    fs::copy_file("news.ans.orig", "news.ans", fs::copy_options::overwrite_existing);
    publishInChild(true, "The bulletin posted before,\r\nthe one the rounds post over.\r\n");
    for (const char* name : kOutputs) fs::rename(name, std::string(name) + ".kept");
}

}  // namespace

int main(int argc, char** argv) {
    std::vector<std::uintmax_t> sizes;
    fs::path base = fs::temp_directory_path();
    int rounds = 5;
    for (int i = 1; i < argc; ++i) {
        if (std::string(argv[i]) == "--folder" && i + 1 < argc) base = argv[++i];
        else if (std::string(argv[i]) == "--rounds" && i + 1 < argc) rounds = std::max(1, std::atoi(argv[++i]));
        else sizes.push_back(std::strtoull(argv[i], nullptr, 10));
    }
    if (sizes.empty()) sizes = {1, 16, 256};
    try {
        for (auto mib : sizes) {
            BenchFolder folder(base);
            writeNewsFile("news.txt.orig", mib << 20, false);
            writeNewsFile("news.ans.orig", mib << 20, true);
            prepareNews();
            auto name = "web_" + std::to_string(mib) + "mib_";
            Rounds pair, web;
            for (int round = 0; round < rounds; ++round) {
                restoreNews();
                pair.add(publishInChild(false));
                restoreNews();
                web.add(publishInChild(true));
            }
            print(name + "pair_alone_time_min", least(pair.seconds), "s");
            print(name + "pair_alone_time_median", median(pair.seconds), "s");
            print(name + "pair_page_feed_time_min", least(web.seconds), "s");
            print(name + "pair_page_feed_time_median", median(web.seconds), "s");
            print(name + "time_ratio_min", least(web.seconds) / least(pair.seconds), "x");
            print(name + "time_ratio_median", median(web.seconds) / median(pair.seconds), "x");
            print(name + "pair_alone_peak_memory_min", least(pair.peakMiB), "MiB");
            print(name + "pair_alone_peak_memory_median", median(pair.peakMiB), "MiB");
            print(name + "pair_page_feed_peak_memory_min", least(web.peakMiB), "MiB");
            print(name + "pair_page_feed_peak_memory_median", median(web.peakMiB), "MiB");
            print(name + "ansi_size", static_cast<double>(fs::file_size("news.ans")) / (1 << 20), "MiB");
            print(name + "page_size", static_cast<double>(fs::file_size("news.html")) / (1 << 20), "MiB");
        }
    } catch (const std::exception& e) {
        std::fprintf(stderr, "bench_web: %s\n", e.what());
        return 1;
    }
    return 0;
}
