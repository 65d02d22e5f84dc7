/*
 * Times commands and takes their peak memory, and writes the news files for them to work on.
 * runProcess forks, lets execIn replace the child and has waitFor reap it, while firstScreen
 * drives a full-screen program through a PtySession. Both give a Sample, and Figures reduces
 * several rounds to a minimum, a median and a peak.
 */
#include "command_runs.hpp"

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <stdexcept>

#include "publish/colour_table.hpp"

namespace dezidu::bench {

namespace fs = std::filesystem;

double secondsSince(Clock::time_point start) { return std::chrono::duration<double>(Clock::now() - start).count(); }

// Leaves by _exit, so the forked copy neither runs the parent's exit handlers nor flushes its
// stdio buffers a second time. Status 126 means the folder could not be entered, 127 that execvp
// failed; waitFor turns either into an exception.
void execIn(const fs::path& folder, const std::vector<std::string>& argv) {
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

Sample waitFor(pid_t pid, Clock::time_point started, const std::vector<std::string>& argv) {
    int status = 0;
    rusage usage{};
    ::wait4(pid, &status, 0, &usage);
    Sample sample{secondsSince(started), static_cast<double>(usage.ru_maxrss) / 1024};
    // The message carries the raw wait status, not the exit code: a child that exits with 1 is
    // reported as 256.
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
        throw std::runtime_error(argv[0] + (argv.size() > 1 ? " " + argv[1] : "") + " failed (status " +
                                 std::to_string(status) + ")");
    return sample;
}

Sample runProcess(const std::vector<std::string>& argv, const fs::path& folder) {
    auto started = Clock::now();
    pid_t pid = ::fork();
    if (pid < 0) throw std::runtime_error("cannot fork");
    if (pid == 0) execIn(folder, argv);
    return waitFor(pid, started, argv);
}

Sample firstScreen(const std::vector<std::string>& argv, const fs::path& folder, const std::string& marker) {
    PtySession session(argv, folder);
    if (!session.waitFor(marker, 120s))
        throw std::runtime_error(argv.back() + " never showed its first screen; it wrote: " + session.output().substr(0, 2000));
    // Taken before q is sent, so that leaving is not timed. The peak memory is known only after
    // waitForEnd has reaped the program.
    double seconds = secondsSince(session.started());
    session.send("q");
    if (!session.waitForEnd(120s)) throw std::runtime_error(argv.back() + " did not leave on q");
    return {seconds, static_cast<double>(session.peakMemoryKiB()) / 1024};
}

double Figures::min() const {
    double m = samples.front().seconds;
    for (const auto& s : samples) m = std::min(m, s.seconds);
    return m;
}

// Sorts a copy, so the rounds keep their order. Needs at least one sample; an even count gives the
// upper middle, so 4 rounds give the third smallest.
double Figures::median() const {
    std::vector<double> t;
    for (const auto& s : samples) t.push_back(s.seconds);
    std::sort(t.begin(), t.end());
    return t[t.size() / 2];
}

double Figures::peak() const {
    double m = 0;
    for (const auto& s : samples) m = std::max(m, s.peakMiB);
    return m;
}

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
    std::string divider;
    for (int position = 1; position <= 79; ++position) divider += position % 2 ? "=" : "-";
    // `written` grows only when a block of 1 MiB or more is flushed, so the plain file can end
    // well past `bytes`.
    for (long bulletin = 0; written < bytes; ++bulletin) {
        std::string colour(ColourTable[static_cast<std::size_t>(1 + bulletin % 15)]);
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
        if (bulletin == 0) pair.firstAnsiBlock = a.size();
        if (bulletin == 9) {
            // Ten bulletins stay far below 1 MiB, so `written`, which counts plain bytes, is still
            // 0 here and does not distort the ANSI size.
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
    const std::string oldNews = "Old news of the board.\r\n";
    plain << p << oldNews;
    ansi << a << oldNews;
    pair.plainKept += oldNews.size();
    pair.ansiKept += oldNews.size();
    if (!plain || !ansi) throw std::runtime_error("cannot write the news files");
    return pair;
}

}  // namespace dezidu::bench
