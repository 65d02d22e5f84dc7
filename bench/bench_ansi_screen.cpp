// Drawing a large ANSI news file into PC cells, at a quarter, a half and the whole of its size
// (time per MiB stays the same: the drawing is linear), beside the time `cat` takes to read the
// same file. Prints one "name value unit" line for each figure.
//
//   bench_ansi_screen [MiB of news, default 64] [folder for the file, default the system's temp]
#include <sys/resource.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "bench_folder.hpp"
#include "publish/readers/ansi_screen.hpp"
#include "publish/colour_table.hpp"
#include "publish/readers/news_check.hpp"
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

std::string readAll(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::string bytes(static_cast<std::size_t>(fs::file_size(path)), '\0');
    in.read(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    return bytes;
}

long peakMemoryKiB() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

void print(const char* name, double value, const char* unit) { std::printf("%s %.3f %s\n", name, value, unit); }

}  // namespace

int main(int argc, char** argv) {
    using namespace dezidu;
    std::uintmax_t mib = argc > 1 ? std::strtoull(argv[1], nullptr, 10) : 64;
    fs::path base = argc > 2 ? fs::path(argv[2]) : fs::temp_directory_path();
    int status = 0;
    try {
        BenchFolder folder(base);
        {
            std::ofstream out("news.ans", std::ios::binary);
            std::string news = newsOf(mib << 20);
            out.write(news.data(), static_cast<std::streamsize>(news.size()));
        }
        // cat reads the file once into the page cache, then the figure is of a read from it.
        if (std::system("cat news.ans > /dev/null") != 0) throw std::runtime_error("cat failed");
        auto started = Clock::now();
        if (std::system("cat news.ans > /dev/null") != 0) throw std::runtime_error("cat failed");
        double catSeconds = secondsSince(started);

        started = Clock::now();
        std::string whole = readAll("news.ans");
        double readSeconds = secondsSince(started);
        double fileMiB = static_cast<double>(whole.size()) / (1 << 20);

        int rows = 0;
        for (int part : {4, 2, 1}) {
            std::string_view bytes(whole.data(), whole.size() / static_cast<std::size_t>(part));
            started = Clock::now();
            auto picture = drawAnsi(bytes);
            double seconds = secondsSince(started);
            rows = picture.rows;
            double partMiB = static_cast<double>(bytes.size()) / (1 << 20);
            std::string name = "draw_1_of_" + std::to_string(part);
            print((name + "_size").c_str(), partMiB, "MiB");
            print((name + "_time").c_str(), seconds, "s");
            print((name + "_time_per_mib").c_str(), seconds / partMiB * 1000, "ms/MiB");
        }
        started = Clock::now();
        auto findings = checkNewsFile(dezidu::ansiFormat(), whole);
        double checkSeconds = secondsSince(started);

        started = Clock::now();
        auto picture = drawAnsi(whole);
        double drawSeconds = secondsSince(started);

        print("news_file_size", fileMiB, "MiB");
        print("picture_rows", rows, "rows");
        print("cat_read_time", catSeconds, "s");
        print("read_time", readSeconds, "s");
        print("draw_time", drawSeconds, "s");
        print("read_and_draw_to_cat_ratio", (readSeconds + drawSeconds) / catSeconds, "x");
        print("draw_throughput", fileMiB / drawSeconds, "MiB/s");
        print("check_one_file_time", checkSeconds, "s");
        print("check_findings", static_cast<double>(findings.size()), "findings");
        print("peak_memory", static_cast<double>(peakMemoryKiB()) / 1024, "MiB");
        if (picture.rows != rows) throw std::runtime_error("two drawings of one file differ");
    } catch (const std::exception& e) {
        std::fprintf(stderr, "bench_ansi_screen: %s\n", e.what());
        status = 1;
    }
    return status;
}
