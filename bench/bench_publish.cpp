// Publishing a bulletin into a large pair of news files, beside the time `cat` takes to copy the
// same files (once into the page cache, once made to reach the disk, as the news files are),
// and the peak memory; then the copy of the old news by lines alone beside `cat` of the same
// file. Prints one "name value unit" line for each figure, the ratios among them.
//
//   bench_publish [MiB per news file, default 256] [folder for the files, default the system's temp]
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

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

long peakMemoryKiB() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;  // KiB on Linux
}

void print(const char* name, double value, const char* unit) { std::printf("%s %.3f %s\n", name, value, unit); }

}  // namespace

// When each step of the publication began.
struct StepTimes : dezidu::PublicationProgress {
    std::vector<Clock::time_point> began;
    void stepBegins(dezidu::PublicationStep) override { began.push_back(Clock::now()); }
    double seconds(std::size_t step) const { return std::chrono::duration<double>(began[step + 1] - began[step]).count(); }
};

int main(int argc, char** argv) {
    using namespace dezidu;
    std::uintmax_t mib = argc > 1 ? std::strtoull(argv[1], nullptr, 10) : 256;
    fs::path base = argc > 2 ? fs::path(argv[2]) : fs::temp_directory_path();
    int status = 0;
    try {
        BenchFolder folder(base);
        // Made by a child process, so that the memory making them takes is not counted as the
        // publication's.
        pid_t maker = fork();
        if (maker == 0) {
            int made = 0;
            try {
                writeNewsFile("news.txt", mib << 20, false);
                writeNewsFile("news.ans", mib << 20, true);
            } catch (const std::exception& e) {
                std::fprintf(stderr, "bench_publish: %s\n", e.what());
                made = 1;
            }
            _exit(made);
        }
        int makerStatus = 0;
        if (maker < 0 || waitpid(maker, &makerStatus, 0) != maker || !WIFEXITED(makerStatus) || WEXITSTATUS(makerStatus) != 0)
            throw std::runtime_error("cannot make the news files");
        std::uintmax_t newsBytes = fs::file_size("news.txt") + fs::file_size("news.ans");
        {
            std::ofstream body("dezidu.tmp", std::ios::binary);
            body << "A bulletin of two lines,\r\nas the editor saves it.\r\n";
        }
        long memoryBefore = peakMemoryKiB();

        // Both files rebuilt and put in place, as after F2 in the editor.
        Files files(systemFileSystem());
        Settings settings{"=", "-", "12", "14", "11", "NEWS.TXT", "NEWS.ANS"};
        StepTimes times;
        publishBulletin(files, settings, {"Benchmark", localToday()}, &times);
        times.stepBegins({});  // the end of the last step
        double asciiSeconds = times.seconds(0), ansiSeconds = times.seconds(1), replaceSeconds = times.seconds(2);
        double publishSeconds = std::chrono::duration<double>(times.began.back() - times.began.front()).count();
        long memoryAfter = peakMemoryKiB();

        // The same two files copied once each by cat.
        auto started = Clock::now();
        if (std::system("cat news.txt > copy.txt && cat news.ans > copy.ans") != 0) throw std::runtime_error("cat failed");
        double catSeconds = secondsSince(started);

        // And copied again, this time made to reach the disk as the news files are.
        started = Clock::now();
        if (std::system("cat news.txt > synced.txt && cat news.ans > synced.ans && sync synced.txt synced.ans") != 0)
            throw std::runtime_error("cat or sync failed");
        double catSyncSeconds = secondsSince(started);

        // The old news copied line by line into a new file, as each build ends, beside cat.
        started = Clock::now();
        {
            int from = files.open("news.txt", FileMode::input);
            int to = files.open("lines.txt", FileMode::output);
            files.copyLines(from, to);
            files.close(to);
            files.close(from);
        }
        double copyLinesSeconds = secondsSince(started);
        started = Clock::now();
        if (std::system("cat news.txt > lines-by-cat.txt") != 0) throw std::runtime_error("cat failed");
        double catOneSeconds = secondsSince(started);
        if (fs::file_size("lines.txt") != fs::file_size("news.txt")) throw std::runtime_error("the copied lines differ in size");
        long memoryAtEnd = peakMemoryKiB();

        double newsMiB = static_cast<double>(newsBytes) / (1 << 20);
        print("publish_news_files_size", newsMiB, "MiB");
        print("publish_time", publishSeconds, "s");
        print("publish_build_ascii_time", asciiSeconds, "s");
        print("publish_build_ansi_time", ansiSeconds, "s");
        print("publish_replace_news_files_time", replaceSeconds, "s");
        print("cat_copy_time", catSeconds, "s");
        print("cat_copy_and_sync_time", catSyncSeconds, "s");
        print("publish_to_cat_ratio", publishSeconds / catSeconds, "x");
        print("publish_to_cat_and_sync_ratio", publishSeconds / catSyncSeconds, "x");
        print("publish_throughput", newsMiB / publishSeconds, "MiB/s");
        print("copy_old_news_by_lines_time", copyLinesSeconds, "s");
        print("cat_old_news_time", catOneSeconds, "s");
        print("copy_old_news_by_lines_to_cat_ratio", copyLinesSeconds / catOneSeconds, "x");
        print("peak_memory", static_cast<double>(memoryAfter) / 1024, "MiB");
        print("peak_memory_after_copying_lines", static_cast<double>(memoryAtEnd) / 1024, "MiB");
        print("peak_memory_growth_while_publishing", static_cast<double>(memoryAfter - memoryBefore) / 1024, "MiB");
    } catch (const std::exception& e) {
        std::fprintf(stderr, "bench_publish: %s\n", e.what());
        status = 1;
    }
    return status;
}
