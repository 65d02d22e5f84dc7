// The signal handling of the terminal, in this process: each signal that ends the program only
// notes itself and wakes the key wait, also when it came before the wait began.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <string>

#include "platform/terminal/terminal_signals.hpp"

namespace dezidu {
namespace {

using namespace std::chrono_literals;

void noRestore() {}

// A pipe with nothing in it: waiting on it can end only through a signal or the limit.
struct QuietPipe {
    int ends[2] = {-1, -1};
    QuietPipe() { EXPECT_EQ(::pipe(ends), 0); }
    ~QuietPipe() {
        ::close(ends[0]);
        ::close(ends[1]);
    }
};

// Each signal by its name, in the test's name and in its output.
struct EndingSignal {
    int number;
    const char* name;
};

void PrintTo(const EndingSignal& signal, std::ostream* out) { *out << signal.name; }

constexpr EndingSignal kEndingSignals[] = {
    {SIGTERM, "SIGTERM"}, {SIGHUP, "SIGHUP"},   {SIGINT, "SIGINT"},   {SIGQUIT, "SIGQUIT"},     {SIGUSR1, "SIGUSR1"},
    {SIGUSR2, "SIGUSR2"}, {SIGALRM, "SIGALRM"}, {SIGXCPU, "SIGXCPU"}, {SIGVTALRM, "SIGVTALRM"}, {SIGPROF, "SIGPROF"},
};

// Each runs in a child of its own, so that the signal noted stays there.
class TerminalSignalsTest : public ::testing::TestWithParam<EndingSignal> {};

TEST_P(TerminalSignalsTest, ASignalJustBeforeTheWaitEndsItAtOnce) {
    int signal = GetParam().number;
    pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        installTerminalSignalHandlers(noRestore);
        QuietPipe quiet;
        // The signal comes after the last look at the flag, before the wait has begun.
        ::raise(signal);
        auto start = std::chrono::steady_clock::now();
        auto end = waitForReadable(quiet.ends[0], std::chrono::microseconds(5s));
        auto waited = std::chrono::steady_clock::now() - start;
        bool ok = end == WaitEnd::signalled && pendingTerminationSignal() == signal && waited < 4s;
        ::_exit(ok ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status)) << "the signal killed the process";
    EXPECT_EQ(WEXITSTATUS(status), 0) << "the wait did not end at once with the signal noted";
}

INSTANTIATE_TEST_SUITE_P(EndingSignals, TerminalSignalsTest, ::testing::ValuesIn(kEndingSignals),
                         [](const auto& info) { return std::string(info.param.name); });
TEST(TerminalSignals, AWaitWithNothingToWakeItEndsAtItsLimit) {
    pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        installTerminalSignalHandlers(noRestore);
        QuietPipe quiet;
        bool ok = waitForReadable(quiet.ends[0], std::chrono::microseconds(50ms)) == WaitEnd::timedOut &&
                  pendingTerminationSignal() == 0;
        ::write(quiet.ends[1], "x", 1);
        ok = ok && waitForReadable(quiet.ends[0], std::nullopt) == WaitEnd::readable;
        ::_exit(ok ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
}

// Past the file-size limit a write fails (the program reports a full disk) instead of the
// signal killing the program with the terminal raw.
TEST(TerminalSignals, AWritePastTheFileSizeLimitFailsInsteadOfKilling) {
    pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        installTerminalSignalHandlers(noRestore);
        rlimit limit{4096, 4096};
        ::setrlimit(RLIMIT_FSIZE, &limit);
        FILE* file = std::tmpfile();
        std::string block(8192, 'x');
        auto written = ::write(fileno(file), block.data(), block.size());
        bool ok = written == 4096 && ::write(fileno(file), "y", 1) < 0 && errno == EFBIG;
        ::_exit(ok ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status)) << "killed by signal " << WTERMSIG(status);
    EXPECT_EQ(WEXITSTATUS(status), 0);
}

}  // namespace
}  // namespace dezidu
