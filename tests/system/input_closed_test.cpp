// The program's terminal closes without a hang-up signal reaching it: it must end, not wake
// again and again on an input that has nothing more to give.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <thread>

#include "support/test_machine.hpp"

namespace dezidu::testing {
namespace {

using namespace std::chrono_literals;

// Reads what the program writes until `limit` passes without a byte; returns what came.
std::string drain(int master, std::chrono::milliseconds quiet) {
    std::string output;
    char buffer[4096];
    for (;;) {
        pollfd ready{master, POLLIN, 0};
        if (::poll(&ready, 1, static_cast<int>(quiet.count())) <= 0) return output;
        auto n = ::read(master, buffer, sizeof buffer);
        if (n <= 0) return output;
        output.append(buffer, static_cast<std::size_t>(n));
    }
}

TEST(InputClosedTest, TheProgramEndsWhenItsTerminalIsGone) {
    TemporaryFolder folder;
    for (const char* name : {"data1.dat", "data2.dat"})
        std::filesystem::copy_file(std::filesystem::path(DEZIDU_BINARY_DIR) / "data" / name, folder.path() / name);

    int master = -1, slave = -1;
    winsize size{25, 80, 0, 0};
    ASSERT_EQ(::openpty(&master, &slave, nullptr, nullptr, &size), 0);
    pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // A session of its own whose controlling terminal is not this one: closing the
        // terminal then sends no hang-up signal, the input simply ends.
        ::setsid();
        ::dup2(slave, 0);
        ::dup2(slave, 1);
        int devNull = ::open("/dev/null", O_WRONLY);
        ::dup2(devNull, 2);
        ::close(master);
        ::close(slave);
        ::setenv("TERM", "xterm-256color", 1);
        ::setenv("LANG", "C.UTF-8", 1);
        ::execl(DEZIDU_BINARY_DIR "/dezidu", "dezidu", static_cast<char*>(nullptr));
        ::_exit(127);
    }
    ::close(slave);
    auto startup = drain(master, 1000ms);
    ASSERT_NE(startup.find("Press any key"), std::string::npos) << "the start-up screen did not appear";
    ::close(master);

    int status = 0;
    pid_t ended = 0;
    for (int tries = 0; tries < 100 && ended == 0; ++tries) {
        std::this_thread::sleep_for(50ms);
        ended = ::waitpid(child, &status, WNOHANG);
    }
    if (ended == 0) {
        ::kill(child, SIGKILL);
        ::waitpid(child, &status, 0);
        FAIL() << "the program went on running after its terminal was closed";
    }
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 128 + SIGHUP);
}

}  // namespace
}  // namespace dezidu::testing
