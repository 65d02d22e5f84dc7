// Running the command line in-process, on the real file system, with the standard streams and the
// day given by the test, and a private $TMPDIR whose leftovers the test can see.
#pragma once

#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "platform/files/file_system.hpp"
#include "shell/command_line.hpp"
#include "support/test_machine.hpp"

namespace dezidu::testing {

struct CommandRun {
    int status = -1;
    std::string out;
    std::string err;
};

// In a child process: becomes the built program with `arguments`, its streams as the child set them.
[[noreturn]] inline void execBuiltProgram(const std::vector<std::string>& arguments) {
    std::vector<std::string> argv = {std::string(DEZIDU_BINARY_DIR) + "/dezidu"};
    argv.insert(argv.end(), arguments.begin(), arguments.end());
    std::vector<char*> raw;
    for (auto& a : argv) raw.push_back(a.data());
    raw.push_back(nullptr);
    ::execv(raw[0], raw.data());
    ::_exit(127);
}

// The exit status of a child that ended by itself, else -1.
inline int exitStatusOf(pid_t child) {
    int status = 0;
    if (::waitpid(child, &status, 0) != child) return -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// The stderr lines of a run.
inline std::vector<std::string> linesOf(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

class CommandTest : public ::testing::Test {
protected:
    TemporaryFolder folder;
    CalendarDate today{1997, 2, 1};
    std::function<int(const std::string&, const std::string&)> runEditor = runProgramOn;
    std::map<std::string, std::string> environment;
    std::function<int()> fullScreen;  // the full-screen program, for `dezidu -C DIR` alone

    void SetUp() override {
        temporaries_ = folder.path() / "tmp";
        std::filesystem::create_directory(temporaries_);
        ::setenv("TMPDIR", temporaries_.c_str(), 1);
    }
    void TearDown() override { ::unsetenv("TMPDIR"); }

    CommandRun run(std::vector<std::string> arguments, const std::string& input = "") {
        return runOn(systemFileSystem(), std::move(arguments), input);
    }
    // The same on a file system of the test's (one that fails a chosen call).
    CommandRun runOn(FileSystem& disk, std::vector<std::string> arguments, const std::string& input = "") {
        std::istringstream in(input);
        std::ostringstream out, err;
        CommandContext context{disk, in, out, err};
        context.today = [this] { return today; };
        context.runEditor = runEditor;
        context.fullScreen = fullScreen;
        context.environment = [this](const char* name) -> std::optional<std::string> {
            auto found = environment.find(name);
            if (found == environment.end() || found->second.empty()) return std::nullopt;
            return found->second;
        };
        CommandRun result;
        auto started = std::filesystem::current_path();  // -C changes it, for this run only
        result.status = runCommandLine(arguments, context);
        std::filesystem::current_path(started);
        result.out = out.str();
        result.err = err.str();
        return result;
    }

    // What the commands left in $TMPDIR.
    std::set<std::string> temporariesLeft() const { return folderContents(temporaries_); }

    std::filesystem::path temporaries_;
};

}  // namespace dezidu::testing
