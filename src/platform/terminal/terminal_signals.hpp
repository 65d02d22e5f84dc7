// Signals while the terminal is in use: a hang-up or a request to end only sets a flag that the
// key wait sees; a crash gives the terminal back before the program dies.
#pragma once

namespace dezidu {

// `restore` gives the terminal back; it must be safe to call from a signal handler.
void installTerminalSignalHandlers(void (*restore)());
void removeTerminalSignalHandlers();

// The signal (SIGHUP, SIGTERM, SIGINT) that asked the program to end, or 0.
int pendingTerminationSignal();

}  // namespace dezidu
