#include "platform/terminal/terminal_signals.hpp"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>

namespace dezidu {

namespace {

volatile std::sig_atomic_t gTerminationSignal = 0;
void (*gRestore)() = nullptr;
// The wake pipe: a handler writes a byte, the wait reads them all.
int gWakeRead = -1;
int gWakeWrite = -1;

// Signals that end the program as a request to end does: the text being written is kept and the
// terminal given back, where their default would leave the terminal raw and lose the text.
constexpr int kEndingSignals[] = {SIGHUP,  SIGTERM, SIGINT,  SIGQUIT,   SIGUSR1,
                                  SIGUSR2, SIGALRM, SIGXCPU, SIGVTALRM, SIGPROF};
constexpr int kCrashSignals[] = {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT};

// Where each chained signal's earlier handler is kept.
constexpr int kMaxSignal = 65;
struct sigaction gChained[kMaxSignal];

void wakeTheWait() {
    if (gWakeWrite < 0) return;
    int saved = errno;
    char byte = 1;
    auto ignored = ::write(gWakeWrite, &byte, 1);  // a full pipe is awake already
    (void)ignored;
    errno = saved;
}

extern "C" void onEndingSignal(int signal) {
    gTerminationSignal = signal;
    wakeTheWait();
}

extern "C" void onChainedSignal(int signal, siginfo_t* info, void* context) {
    const struct sigaction& before = gChained[signal];
    if (before.sa_flags & SA_SIGINFO) {
        if (before.sa_sigaction) before.sa_sigaction(signal, info, context);
    } else if (before.sa_handler != SIG_DFL && before.sa_handler != SIG_IGN && before.sa_handler) {
        before.sa_handler(signal);
    }
    wakeTheWait();
}

extern "C" void onCrash(int signal) {
    if (gRestore) gRestore();
    std::signal(signal, SIG_DFL);
    ::raise(signal);
}

// SA_RESTART: a file operation of a publication that a signal breaks off is taken up again rather
// than failed; the key wait does not need the break, the wake pipe wakes it.
void install(int signal, void (*handler)(int), int flags) {
    struct sigaction action {};
    action.sa_handler = handler;
    sigemptyset(&action.sa_mask);
    action.sa_flags = flags;
    ::sigaction(signal, &action, nullptr);
}

void openWakePipe() {
    if (gWakeRead >= 0) return;
    int ends[2];
    if (::pipe2(ends, O_NONBLOCK | O_CLOEXEC) != 0) return;
    gWakeRead = ends[0];
    gWakeWrite = ends[1];
}

void drainWakePipe() {
    char bytes[64];
    while (::read(gWakeRead, bytes, sizeof bytes) > 0) {
    }
}

// A signal the parent left blocked would never reach its handler.
void unblock(const int* signals, std::size_t count) {
    sigset_t set;
    sigemptyset(&set);
    for (std::size_t i = 0; i < count; ++i) sigaddset(&set, signals[i]);
    ::sigprocmask(SIG_UNBLOCK, &set, nullptr);
}

}  // namespace

void installTerminalSignalHandlers(void (*restore)()) {
    gRestore = restore;
    openWakePipe();
    for (int signal : kEndingSignals) install(signal, onEndingSignal, SA_RESTART);
    for (int signal : kCrashSignals) install(signal, onCrash, SA_RESETHAND);
    unblock(kEndingSignals, std::size(kEndingSignals));
    install(SIGPIPE, SIG_IGN, 0);
    install(SIGXFSZ, SIG_IGN, 0);
}

void removeTerminalSignalHandlers() {
    for (int signal : kCrashSignals) install(signal, SIG_DFL, 0);
    gRestore = nullptr;
}

int pendingTerminationSignal() { return gTerminationSignal; }

void wakeTheWaitOn(int signal) {
    if (signal <= 0 || signal >= kMaxSignal) return;
    openWakePipe();
    struct sigaction before {};
    if (::sigaction(signal, nullptr, &before) != 0) return;
    if (!(before.sa_flags & SA_SIGINFO) && before.sa_handler == SIG_IGN) return;
    gChained[signal] = before;
    struct sigaction action {};
    action.sa_sigaction = onChainedSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_SIGINFO | SA_RESTART;
    ::sigaction(signal, &action, nullptr);
}

WaitEnd waitForReadable(int fd, std::optional<std::chrono::microseconds> limit, int also) {
    openWakePipe();
    // A descriptor of -1 is left out by poll: the wake pipe and `also` keep their places.
    pollfd watched[3] = {{fd, POLLIN, 0}, {gWakeRead, POLLIN, 0}, {also, POLLIN, 0}};
    int timeout = -1;
    if (limit) timeout = limit->count() <= 0 ? 0 : static_cast<int>((limit->count() + 999) / 1000);
    int ready = ::poll(watched, 3, timeout);
    if (ready < 0) return errno == EINTR ? WaitEnd::signalled : WaitEnd::readable;
    if (gWakeRead >= 0 && (watched[1].revents & POLLIN)) {
        drainWakePipe();
        return WaitEnd::signalled;
    }
    if (ready == 0) return WaitEnd::timedOut;
    if (watched[0].revents == 0 && watched[2].revents != 0) return WaitEnd::alsoReadable;
    return WaitEnd::readable;
}

}  // namespace dezidu
