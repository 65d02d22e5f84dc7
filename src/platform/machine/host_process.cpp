/*
 * Wraps the system calls through which the process looks at its surroundings, changes them and
 * runs another program. Lookups that find nothing give an empty result, while a failed change or
 * start throws with the system's error. The current folder and standard input stay changed for the
 * whole process; the signal settings altered for a child are put back before the call returns or
 * throws.
 */
#include "platform/machine/host_process.hpp"

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

#include "platform/base/platform_error.hpp"

namespace dezidu {

std::string programFolder() {
    std::string path(4096, '\0');
    ssize_t length = ::readlink("/proc/self/exe", path.data(), path.size());
    // readlink cuts a long path without an error, so a completely filled buffer counts as a
    // failure.
    if (length <= 0 || static_cast<std::size_t>(length) >= path.size()) return {};
    path.resize(static_cast<std::size_t>(length));
    auto slash = path.rfind('/');
    // A program directly in the root folder gives "/" rather than an empty text.
    return slash == std::string::npos ? std::string() : path.substr(0, slash == 0 ? 1 : slash);
}

std::optional<std::string> environmentVariable(const char* name) {
    const char* value = std::getenv(name);
    if (!value || !*value) return std::nullopt;
    return std::string(value);
}

void changeDirectory(const std::string& folder) {
    if (::chdir(folder.c_str()) != 0) throwSystemError(errno, "change to the folder " + folder);
}

void takeKeysFromTerminal() {
    if (::isatty(STDIN_FILENO)) return;
    int fd = ::open("/dev/tty", O_RDWR | O_NOCTTY);
    if (fd < 0) throwSystemError(errno, "open the terminal /dev/tty for the keys");
    // The error is kept now because close may overwrite errno.
    int e = ::dup2(fd, STDIN_FILENO) < 0 ? errno : 0;
    ::close(fd);
    if (e != 0) throwSystemError(e, "take the keys from /dev/tty");
}

int runProgramOn(const std::string& command, const std::string& file) {
    // The shell splits the command into the program and its arguments; the file comes as "$1".
    std::string script = command + " \"$1\"";
    // Ctrl+C and Ctrl+\ belong to the editor while it runs, as they do in a shell's own wait.
    struct sigaction ignore {}, oldInt {}, oldQuit {};
    ignore.sa_handler = SIG_IGN;
    ::sigemptyset(&ignore.sa_mask);
    ::sigaction(SIGINT, &ignore, &oldInt);
    ::sigaction(SIGQUIT, &ignore, &oldQuit);
    auto restore = [&] {
        ::sigaction(SIGINT, &oldInt, nullptr);
        ::sigaction(SIGQUIT, &oldQuit, nullptr);
    };
    pid_t child = ::fork();
    if (child < 0) {
        // Saved before restore, whose own calls could change errno.
        int e = errno;
        restore();
        throwSystemError(e, "start " + command);
    }
    // Ignored signals stay ignored across exec, so the child takes back the old settings first. If
    // exec fails, _exit leaves without running the parent's exit handlers or flushing its copied
    // output buffers.
    if (child == 0) {
        ::sigaction(SIGINT, &oldInt, nullptr);
        ::sigaction(SIGQUIT, &oldQuit, nullptr);
        ::execl("/bin/sh", "sh", "-c", script.c_str(), "sh", file.c_str(), static_cast<char*>(nullptr));
        ::_exit(127);
    }
    int status = 0;
    while (::waitpid(child, &status, 0) < 0) {
        // A signal handled here can interrupt the wait while the child still runs, so it is taken
        // up again.
        if (errno == EINTR) continue;
        int e = errno;
        restore();
        throwSystemError(e, "wait for " + command);
    }
    restore();
    // An exit status passes through as it is; death by a signal gives 128 plus its number, so
    // SIGTERM (15) gives 143.
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + (WIFSIGNALED(status) ? WTERMSIG(status) : 0);
}

}  // namespace dezidu
