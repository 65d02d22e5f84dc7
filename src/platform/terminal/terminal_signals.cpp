#include "platform/terminal/terminal_signals.hpp"

#include <signal.h>

#include <csignal>

namespace dezidu {

namespace {

volatile std::sig_atomic_t gTerminationSignal = 0;
void (*gRestore)() = nullptr;

constexpr int kEndingSignals[] = {SIGHUP, SIGTERM, SIGINT};
constexpr int kCrashSignals[] = {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT, SIGQUIT};

extern "C" void onEndingSignal(int signal) { gTerminationSignal = signal; }

extern "C" void onCrash(int signal) {
    if (gRestore) gRestore();
    std::signal(signal, SIG_DFL);
    ::raise(signal);
}

void install(int signal, void (*handler)(int), int flags) {
    struct sigaction action {};
    action.sa_handler = handler;
    sigemptyset(&action.sa_mask);
    action.sa_flags = flags;  // no SA_RESTART: a blocked read returns so the flag is seen
    ::sigaction(signal, &action, nullptr);
}

}  // namespace

void installTerminalSignalHandlers(void (*restore)()) {
    gRestore = restore;
    for (int signal : kEndingSignals) install(signal, onEndingSignal, 0);
    for (int signal : kCrashSignals) install(signal, onCrash, SA_RESETHAND);
    install(SIGPIPE, SIG_IGN, 0);
}

void removeTerminalSignalHandlers() {
    for (int signal : kCrashSignals) install(signal, SIG_DFL, 0);
    gRestore = nullptr;
}

int pendingTerminationSignal() { return gTerminationSignal; }

}  // namespace dezidu
