// Signals while the terminal is in use: a hang-up or a request to end only sets a flag that the
// key wait sees, and wakes the wait through a pipe of its own, so that a signal that comes just
// before the wait begins is acted on at once; a crash gives the terminal back before the program
// dies. A file that grows past the size limit fails its write (disk full) instead of killing.
#pragma once

#include <chrono>
#include <optional>

namespace dezidu {

// `restore` gives the terminal back; it must be safe to call from a signal handler.
void installTerminalSignalHandlers(void (*restore)());
void removeTerminalSignalHandlers();

// The signal that asked the program to end (SIGHUP, SIGTERM, SIGINT, SIGQUIT, SIGUSR1, SIGUSR2,
// SIGALRM, SIGXCPU, SIGVTALRM, SIGPROF), or 0.
int pendingTerminationSignal();

// The handler that is in place for `signal` (curses' own for a resize, say) goes on running,
// and the signal now also wakes the wait.
void wakeTheWaitOn(int signal);

enum class WaitEnd { readable, alsoReadable, signalled, timedOut };

// Sleeps until `fd` has something to read, `also` (when not -1) has something to read or has
// ended, a signal that wakes the wait came (also one that came since the last wait), or `limit`
// passed; without a limit it waits as long as it takes.
WaitEnd waitForReadable(int fd, std::optional<std::chrono::microseconds> limit, int also = -1);

}  // namespace dezidu
