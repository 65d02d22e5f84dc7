// The fault-injecting file system of the tests.
#include "support/faulty_file_system.hpp"

#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>

namespace dezidu::testing {

namespace {

const char* howName(OpenFor how) {
    switch (how) {
    case OpenFor::reading: return "reading";
    case OpenFor::writing: return "writing";
    case OpenFor::appending: return "appending";
    case OpenFor::readingWriting: return "readingWriting";
    case OpenFor::newExclusive: return "newExclusive";
    case OpenFor::folder: return "folder";
    case OpenFor::readingAtOnce: return "readingAtOnce";
    }
    return "?";
}

// Only the part after the last slash is compared, and as a whole: "out/Dezidu.tmp" matches
// "DEZIDU.TMP", while "xDEZIDU.TMP" does not, since the lengths differ. Case is folded for ASCII
// letters alone, so the locale has no say.
bool endsInName(const std::string& path, const std::string& name) {
    auto slash = path.find_last_of('/');
    std::string last = slash == std::string::npos ? path : path.substr(slash + 1);
    if (last.size() != name.size()) return false;
    for (std::size_t i = 0; i < last.size(); ++i) {
        auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
        if (lower(last[i]) != lower(name[i])) return false;
    }
    return true;
}

// No leading zero is written: permissions 0644 are logged as "644". A 32-bit value needs at most
// 11 digits, so the buffer cannot overflow.
std::string octal(unsigned value) {
    char text[16];
    std::snprintf(text, sizeof text, "%o", value);
    return text;
}

}  // namespace

const char* operationName(Operation op) {
    for (const auto& entry : kOperationTable)
        if (entry.op == op) return entry.name;
    return "?";
}

void FaultyFileSystem::failAt(Operation op, int nth, int errnoValue, bool fromThenOn) {
    faults_.push_back({op, nth, errnoValue, fromThenOn});
}

// `skip` and `times` are stored as running counters that enter() lowers as matching calls arrive.
// A negative `times` is never lowered, so that fault goes on for good.
void FaultyFileSystem::failFor(Operation op, std::string fileName, int errnoValue, int skip, int times) {
    fileFaults_.push_back({op, std::move(fileName), errnoValue, skip, times});
}

// `which` sees the entry before any result is added to it, for an open "open <path> <how>" without
// the " -> <fd>" that follows later.
void FaultyFileSystem::failFirst(Operation op, CallTest which, int errnoValue) {
    firstFaults_.push_back({op, std::move(which), errnoValue});
}

void FaultyFileSystem::actAt(Operation op, CallTest which, std::function<void()> action) {
    actions_.push_back({op, std::move(which), std::move(action)});
}

void FaultyFileSystem::crashAt(Operation op, int nth, int exitCode, bool tearWrite) {
    crash_ = Crash{op, nth, exitCode, tearWrite};
}

// Holds only after enter() has counted the call, and stays true until the next call of `op`. That
// lets write() ask again, after enter() has returned, whether it is the one to tear.
bool FaultyFileSystem::crashes(Operation op) const {
    return crash_ && crash_->op == op && calls(op) == crash_->nth;
}

// Armed faults and a planned crash stay, so their `nth` is measured from here on. The descriptor
// paths stay too, because files opened earlier are still in use and their calls need a name.
void FaultyFileSystem::resetCounts() {
    calls_.clear();
    bytesRead_.clear();
    log_.clear();
    failedPaths_.clear();
    fired_ = 0;
}

// Adds up every path with this last part, so files of the same name in different folders count
// together.
std::int64_t FaultyFileSystem::bytesReadFrom(const std::string& fileName) const {
    std::int64_t bytes = 0;
    for (const auto& [path, n] : bytesRead_)
        if (endsInName(path, fileName)) bytes += n;
    return bytes;
}

int FaultyFileSystem::calls(Operation op) const {
    auto found = calls_.find(op);
    return found == calls_.end() ? 0 : found->second;
}

std::string FaultyFileSystem::pathOf(int fd) const {
    auto found = paths_.find(fd);
    return found == paths_.end() ? std::string() : found->second;
}

// The gate of each counted call: count, log, run actions, crash, then look for a fault. File
// faults are asked first, then first-match faults, then numbered ones. The first that applies ends
// the search, so one call fires at most one fault, and the faults behind it neither fire nor use
// up their `skip` or `times`.
int FaultyFileSystem::enter(Operation op, std::string entry, const std::string& path) {
    int count = ++calls_[op];
    log_.push_back(std::move(entry));
    for (auto& action : actions_) {
        if (action.done || action.op != op || !action.which(path, log_.back())) continue;
        // Set before the action runs, so that an action which itself calls this file system does
        // not start itself again.
        action.done = true;
        action.action();
    }
    // A torn write is finished by write() itself before the process ends.
    if (crashes(op) && !(op == Operation::write && crash_->tearWrite)) _exit(crash_->exitCode);
    for (auto& fault : fileFaults_) {
        if (fault.op == op && endsInName(path, fault.fileName)) {
            // With skip 1 and times 2, the first matching call passes here, the second and third
            // fail, and from the fourth on `times` is 0 and the search moves to the next fault.
            if (fault.skip > 0) {
                --fault.skip;
                continue;
            }
            if (fault.times == 0) continue;
            if (fault.times > 0) --fault.times;
            ++fired_;
            failedPaths_.push_back(path);
            return fault.errnoValue;
        }
    }
    for (auto& fault : firstFaults_) {
        if (fault.fired || fault.op != op || !fault.which(path, log_.back())) continue;
        fault.fired = true;
        ++fired_;
        failedPaths_.push_back(path);
        return fault.errnoValue;
    }
    for (const auto& fault : faults_) {
        if (fault.op != op) continue;
        // `count` was taken on entry, so calls made by an action above do not shift the number
        // this call is judged by. With nth 3, the third call fails, and with `fromThenOn` the
        // fourth and later ones as well.
        if (count == fault.nth || (fault.fromThenOn && count > fault.nth)) {
            ++fired_;
            failedPaths_.push_back(path);
            return fault.errnoValue;
        }
    }
    return 0;
}

// Does not go through forward(), because its entry also records the descriptor. An open that the
// real system refuses logs "-> -1" without FAILED, which tells it from an injected failure.
int FaultyFileSystem::open(const std::string& path, OpenFor how) {
    if (int e = enter(Operation::open, onPath(Operation::open, path) + " " + howName(how), path)) {
        log_.back() += " -> -1 FAILED";
        errno = e;
        return -1;
    }
    int fd = real_.open(path, how);
    // Building the log text and storing the path may allocate and change errno, so the real call's
    // value is kept and put back for the caller.
    int saved = errno;
    log_.back() += " -> " + std::to_string(fd);
    // A reused descriptor number overwrites its old path. close() leaves the entry alone, so
    // pathOf() still answers for a closed descriptor until the number is given out again.
    if (fd >= 0) paths_[fd] = path;
    errno = saved;
    return fd;
}

template <typename Result, typename Call>
Result FaultyFileSystem::forward(Operation op, std::string entry, const std::string& path, Result failed, Call&& call) {
    if (int e = enter(op, std::move(entry), path)) {
        markFailed();
        errno = e;
        return failed;
    }
    return call();
}

std::string FaultyFileSystem::onDescriptor(Operation op, int fd, const std::string& rest) {
    return std::string(operationName(op)) + " " + std::to_string(fd) + rest;
}

std::string FaultyFileSystem::onPath(Operation op, const std::string& path) {
    return std::string(operationName(op)) + " " + path;
}

// Counted and logged as a plain read, so an `nth` armed for Operation::read runs over both kinds
// of read together.
long FaultyFileSystem::readAt(int fd, char* buffer, std::size_t count, std::int64_t offset) {
    long n = forward(Operation::read, onDescriptor(Operation::read, fd), pathOf(fd), -1L,
                     [&] { return real_.readAt(fd, buffer, count, offset); });
    // Adds the bytes really delivered, not those asked for. End of file (0) and failure (-1) add
    // nothing, and on a failure errno is left as it was.
    if (n > 0) bytesRead_[pathOf(fd)] += n;
    return n;
}

long FaultyFileSystem::read(int fd, char* buffer, std::size_t count) {
    long n = forward(Operation::read, onDescriptor(Operation::read, fd), pathOf(fd), -1L,
                     [&] { return real_.read(fd, buffer, count); });
    if (n > 0) bytesRead_[pathOf(fd)] += n;
    return n;
}

long FaultyFileSystem::write(int fd, const char* data, std::size_t count) {
    return forward(Operation::write, onDescriptor(Operation::write, fd, " " + std::to_string(count)), pathOf(fd), -1L,
                   [&] {
                       // enter() lets a torn write through to this point. Of 101 bytes, 50 are
                       // handed to the real file before the process ends.
                       if (crashes(Operation::write)) {
                           real_.write(fd, data, count / 2);
                           _exit(crash_->exitCode);
                       }
                       return real_.write(fd, data, count);
                   });
}

int FaultyFileSystem::close(int fd) {
    int e = enter(Operation::close, onDescriptor(Operation::close, fd), pathOf(fd));
    // Done whether or not a fault was armed. With a fault, the real result is dropped and the
    // armed errno reported in its place.
    int result = real_.close(fd);
    if (!e) return result;
    markFailed();
    errno = e;
    return -1;
}

int FaultyFileSystem::sync(int fd) {
    return forward(Operation::sync, onDescriptor(Operation::sync, fd), pathOf(fd), -1, [&] { return real_.sync(fd); });
}

int FaultyFileSystem::startWriteBack(int fd, std::int64_t offset, std::int64_t length) {
    return forward(Operation::startWriteBack,
                   onDescriptor(Operation::startWriteBack, fd, " " + std::to_string(offset) + " " + std::to_string(length)),
                   pathOf(fd), -1, [&] { return real_.startWriteBack(fd, offset, length); });
}

int FaultyFileSystem::setPermissions(int fd, unsigned permissions) {
    return forward(Operation::setPermissions, onDescriptor(Operation::setPermissions, fd, " " + octal(permissions)),
                   pathOf(fd), -1, [&] { return real_.setPermissions(fd, permissions); });
}

int FaultyFileSystem::setOwner(int fd, unsigned owner, unsigned group) {
    return forward(Operation::setOwner,
                   onDescriptor(Operation::setOwner, fd, " " + std::to_string(owner) + " " + std::to_string(group)),
                   pathOf(fd), -1, [&] { return real_.setOwner(fd, owner, group); });
}

// The target is the path that file faults and failedPaths() go by. The source appears only in the
// entry, where a `failFirst` test can look for it. The names given to renameAcrossDevices() are
// not consulted here.
int FaultyFileSystem::renameNoReplace(const std::string& from, const std::string& to) {
    return forward(Operation::renameNoReplace, onPath(Operation::renameNoReplace, from + " " + to), to, -1,
                   [&] { return real_.renameNoReplace(from, to); });
}

int FaultyFileSystem::checkWritable(const std::string& path) {
    return forward(Operation::checkWritable, onPath(Operation::checkWritable, path), path, -1,
                   [&] { return real_.checkWritable(path); });
}

// Gives entries such as "lock 5 trying" or "lock 5 shared waiting".
int FaultyFileSystem::lockFolder(int fd, bool wait, bool shared) {
    // Logged as "lock" either way, so that the operation's name starts the entry.
    return forward(Operation::lockFolder,
                   onDescriptor(Operation::lockFolder, fd, std::string(shared ? " shared" : "") + (wait ? " waiting" : " trying")),
                   pathOf(fd), -1, [&] { return real_.lockFolder(fd, wait, shared); });
}

int FaultyFileSystem::markFolder(int fd, std::int64_t at) {
    return forward(Operation::markFolder, onDescriptor(Operation::markFolder, fd, " " + std::to_string(at)), pathOf(fd),
                   -1, [&] { return real_.markFolder(fd, at); });
}

std::int64_t FaultyFileSystem::otherMark(int fd, std::int64_t from, std::int64_t length) {
    return forward(Operation::otherMark, onDescriptor(Operation::otherMark, fd), pathOf(fd), std::int64_t{-1},
                   [&] { return real_.otherMark(fd, from, length); });
}

std::int64_t FaultyFileSystem::seek(int fd, std::int64_t offset) {
    return forward(Operation::seek, onDescriptor(Operation::seek, fd, " " + std::to_string(offset)), pathOf(fd),
                   std::int64_t{-1}, [&] { return real_.seek(fd, offset); });
}

int FaultyFileSystem::rename(const std::string& from, const std::string& to) {
    return forward(Operation::rename, onPath(Operation::rename, from + " " + to), to, -1, [&] {
        // Reached only when no armed fault took the call. The entry gets " EXDEV" rather than "
        // FAILED", and errno is set after the log has grown.
        for (const auto& name : acrossDevices_) {
            if (!endsInName(to, name)) continue;
            log_.back() += " EXDEV";
            errno = EXDEV;
            return -1;
        }
        return real_.rename(from, to);
    });
}

int FaultyFileSystem::remove(const std::string& path) {
    return forward(Operation::remove, onPath(Operation::remove, path), path, -1, [&] { return real_.remove(path); });
}

// Faults and the log go by the target descriptor, as for a write, while the bytes are credited to
// the source file, as for a read.
long FaultyFileSystem::copyRange(int from, std::int64_t offset, int to, std::size_t count) {
    return forward(Operation::copyRange,
                   onDescriptor(Operation::copyRange, to, " " + std::to_string(count) + " from " + std::to_string(from)),
                   pathOf(to), -1L, [&] {
                       long n = real_.copyRange(from, offset, to, count);
                       if (n > 0) bytesRead_[pathOf(from)] += n;
                       return n;
                   });
}

int FaultyFileSystem::statusOf(int fd, FileStatus& result) {
    return forward(Operation::statusOf, onDescriptor(Operation::statusOf, fd), pathOf(fd), -1,
                   [&] { return real_.statusOf(fd, result); });
}

int FaultyFileSystem::status(const std::string& path, FileStatus& result) {
    return forward(Operation::status, onPath(Operation::status, path), path, -1,
                   [&] { return real_.status(path, result); });
}

int FaultyFileSystem::linkStatus(const std::string& path, FileStatus& result) {
    return forward(Operation::linkStatus, onPath(Operation::linkStatus, path), path, -1,
                   [&] { return real_.linkStatus(path, result); });
}

std::optional<std::string> FaultyFileSystem::linkTarget(const std::string& path) {
    return forward(Operation::linkTarget, onPath(Operation::linkTarget, path), path, std::optional<std::string>{},
                   [&] { return real_.linkTarget(path); });
}

// An injected failure gives an empty optional, not an optional holding an empty list.
std::optional<std::vector<std::string>> FaultyFileSystem::list(const std::string& directory) {
    return forward(Operation::list, onPath(Operation::list, directory), directory,
                   std::optional<std::vector<std::string>>{}, [&] { return real_.list(directory); });
}

int FaultyFileSystem::syncDirectory(const std::string& directory) {
    return forward(Operation::syncDirectory, onPath(Operation::syncDirectory, directory), directory, -1,
                   [&] { return real_.syncDirectory(directory); });
}

// The fork keeps the death away from the test process, and whatever `run` changes in memory is
// lost with the child. `nth` counts from the start of `run`, as the disk is new. `run` should not
// return 99 itself, which could not be told from the crash, and only the low 8 bits of its value
// arrive.
int exitStatusOfRunDyingAt(Operation op, int nth, bool tearWrite, const std::function<int(FaultyFileSystem&)>& run) {
    pid_t pid = fork();
    if (pid < 0) return -1;
    if (pid == 0) {
        FaultyFileSystem disk;
        disk.crashAt(op, nth, FaultyFileSystem::kCrashExitCode, tearWrite);
        int status = 3;
        try {
            status = run(disk);
        } catch (...) {
        }
        // _exit skips the exit handlers and the stdio buffers copied from the parent, which would
        // otherwise run or be written twice.
        _exit(status);
    }
    int status = 0;
    // A signal may interrupt the wait, which is then simply taken up again.
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

}  // namespace dezidu::testing
