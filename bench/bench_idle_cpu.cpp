// The CPU time the program uses while it waits for a key, in an 80x25 pseudo-terminal: left at
// the main menu, then in the bulletin editor, then in the viewer of news piped in by a program
// that has written one screen and fallen silent (it waits for a key or more news), ten seconds
// each. A program that waits in
// the operating system uses next to nothing; one that polls shows here. Also counted: how often
// it went to sleep in that time (each wake-up of a wait that slept again is one).
//
//   bench_idle_cpu [seconds at each place, default 10]
#include <cstdio>
#include <sys/stat.h>

#include <csignal>
#include <cstdlib>
#include <fstream>
#include <stdexcept>
#include <string>

#include "pty_session.hpp"

namespace {

using namespace dezidu::bench;

void measureIdle(PtySession& dezidu, const std::string& place, int seconds) {
    dezidu.readUntilQuiet(500ms);
    auto before = dezidu.cpu();
    std::size_t bytes = dezidu.readFor(Milliseconds{seconds * 1000});
    auto after = dezidu.cpu();
    if (dezidu.ended()) throw std::runtime_error("dezidu ended while it was left waiting at the " + place);
    std::string suffix = "_" + place + "_" + std::to_string(seconds) + "s";
    printFigure("idle_cpu" + suffix, after.seconds - before.seconds, "s", 2);
    if (before.preciseSeconds >= 0)
        printFigure("idle_cpu_precise" + suffix, (after.preciseSeconds - before.preciseSeconds) * 1e3, "ms");
    if (before.voluntarySwitches >= 0)
        printFigure("idle_wakeups" + suffix, static_cast<double>(after.voluntarySwitches - before.voluntarySwitches),
                    "count", 0);
    printFigure("idle_output" + suffix, static_cast<double>(bytes), "bytes", 0);
}

// The viewer reads a pipe whose writer wrote 60 lines and then sleeps with it open.
void measureSilentPipe(const std::filesystem::path& folder, int seconds) {
    {
        std::ofstream first(folder / "first.ans", std::ios::binary);
        for (int line = 1; line <= 60; ++line) first << "Line " << line << "\r\n";
    }
    auto news = folder / "news";
    if (::mkfifo(news.c_str(), 0600) != 0) throw std::runtime_error("cannot make the pipe for the viewer");
    PtySession viewer({"/bin/sh", "-c",
                       "{ cat first.ans; exec sleep 3600; } > news & echo $! > writer.pid; exec " +
                           deziduBinary().string() + " view - < news"},
                      folder);
    if (!viewer.waitFor("of 36+")) throw std::runtime_error("the viewer did not show the piped news");
    measureIdle(viewer, "view_silent_pipe", seconds);
    viewer.send("q");
    bool ended = viewer.waitForEnd(10s);
    std::ifstream pid(folder / "writer.pid");
    long writer = 0;
    if (pid >> writer && writer > 0) ::kill(static_cast<pid_t>(writer), SIGTERM);
    if (!ended) throw std::runtime_error("the viewer did not end on q");
}

}  // namespace

int main(int argc, char** argv) {
    int seconds = argc > 1 ? std::atoi(argv[1]) : 10;
    if (seconds <= 0) {
        std::fprintf(stderr, "bench_idle_cpu: the time must be positive\n");
        return 2;
    }
    try {
        TemporaryFolder folder;
        prepareBoardFolder(folder.path());
        PtySession dezidu({deziduBinary().string()}, folder.path());
        reachMainMenu(dezidu);
        measureIdle(dezidu, "menu", seconds);
        // Esc leaves from the menu; the editor gets a run of its own.
        dezidu.send(xterm::esc);
        if (!dezidu.waitForEnd(10s)) throw std::runtime_error("dezidu did not end on Esc in the menu");

        PtySession editor({deziduBinary().string()}, folder.path());
        reachBulletinEditor(editor, "Idle");
        measureIdle(editor, "editor", seconds);
        editor.terminate();

        measureSilentPipe(folder.path(), seconds);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "bench_idle_cpu: %s\n", e.what());
        return 1;
    }
    return 0;
}
