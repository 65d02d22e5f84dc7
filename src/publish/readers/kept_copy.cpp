#include "publish/readers/kept_copy.hpp"

#include <algorithm>
#include <cstring>
#include <exception>
#include <limits>
#include <utility>

#include "platform/base/platform_error.hpp"
#include "platform/files/file_steps.hpp"
#include "platform/files/files.hpp"

namespace dezidu {

namespace {

// What the reading may run ahead of the settling: the batches of bulletins the quick reading
// holds (quick_feeds.hpp), what it has read ahead and the bytes kept not yet written, with room
// to spare for long bulletins.
constexpr std::size_t kRing = 3 * 1024 * 1024;
// The bytes kept are written in pieces of about this size.
constexpr std::size_t kWritePiece = 512 * 1024;

}  // namespace

KeptCopy::KeptCopy(FileReader& file, Files& files, int to, std::mutex* fileSystem)
    : file_(file), files_(files), to_(to), fileSystem_(fileSystem), ring_(new char[kRing]) {}

std::size_t KeptCopy::read(char* buffer, std::size_t count) {
    std::size_t n;
    {
        auto lock = lockFileSystem();
        n = file_.read(buffer, count);
    }
    if (n == 0 || givenUp()) return n;
    std::size_t head = head_.load(std::memory_order_relaxed);
    if (n > kRing - (head - tail_.load(std::memory_order_acquire))) {
        giveUp();  // the settling lags too far behind
        return n;
    }
    std::size_t at = head % kRing;
    std::size_t first = std::min(n, kRing - at);
    std::memcpy(ring_.get() + at, buffer, first);
    std::memcpy(ring_.get(), buffer + first, n - first);
    head_.store(head + n, std::memory_order_release);
    return n;
}

void KeptCopy::seek(std::int64_t offset) {
    giveUp();
    auto lock = lockFileSystem();
    file_.seek(offset);
}

std::unique_lock<std::mutex> KeptCopy::lockFileSystem() const {
    return fileSystem_ ? std::unique_lock(*fileSystem_) : std::unique_lock<std::mutex>();
}

void KeptCopy::keepTo(std::size_t offset) { settle(offset, true); }

void KeptCopy::leaveOutTo(std::size_t offset) { settle(offset, false); }

// The bytes kept are written once a large piece of them is settled, or before bytes left out.
void KeptCopy::settle(std::size_t offset, bool keep) {
    if (givenUp() || offset <= settled_) return;
    if (offset > head_.load(std::memory_order_acquire)) {
        giveUp();
        return;
    }
    if (keep) {
        settled_ = offset;
        if (settled_ - tail_.load(std::memory_order_relaxed) >= kWritePiece) writeKept();
        return;
    }
    writeKept();
    settled_ = offset;
    tail_.store(offset, std::memory_order_release);
}

void KeptCopy::writeKept() {
    std::size_t tail = tail_.load(std::memory_order_relaxed);
    while (tail < settled_) {
        std::size_t at = tail % kRing;
        std::size_t n = std::min(settled_ - tail, kRing - at);
        {
            auto lock = lockFileSystem();
            files_.write(to_, {ring_.get() + at, n});
        }
        tail += n;
        tail_.store(tail, std::memory_order_release);
    }
}

void KeptCopy::keepRest() {
    std::size_t head = head_.load(std::memory_order_acquire);
    keepTo(head);
    if (givenUp()) return;
    writeKept();
    auto lock = lockFileSystem();
    files_.copyFrom(to_, file_, static_cast<std::int64_t>(head), std::numeric_limits<std::int64_t>::max());
}

KeptCopies::KeptCopies(Files& files) : files_(files), oneCallAtATime_(!files.fileSystem().takesCallsAtOnce()) {}

KeptCopies::~KeptCopies() {
    try {
        closeAll(false);
    } catch (const PlatformError&) {
        // The working files are not used: the update that gave them removes them.
    }
}

KeptCopy& KeptCopies::add(FileReader& file, const std::string& workFile, bool sendOnToDisk) {
    int number = files_.open(workFile, FileMode::newFile);
    numbers_.push_back(number);
    names_.push_back(workFile);
    if (sendOnToDisk) files_.writeBackAsWritten(number);
    copies_.push_back(std::make_unique<KeptCopy>(file, files_, number, oneCallAtATime_ ? &fileSystem_ : nullptr));
    return *copies_.back();
}

void KeptCopies::addNone() {
    numbers_.push_back(0);
    names_.emplace_back();
    copies_.emplace_back();
}

bool KeptCopies::whole() const {
    return std::none_of(copies_.begin(), copies_.end(), [](const auto& copy) { return copy && copy->givenUp(); });
}

void KeptCopies::finish() {
    for (auto& copy : copies_)
        if (copy) copy->keepRest();
    closeAll(false);
}

void KeptCopies::drop() { closeAll(true); }

// Every one closed, whatever fails; the first failure is thrown after.
void KeptCopies::closeAll(bool remove) {
    std::exception_ptr failure;
    for (std::size_t i = 0; i < numbers_.size(); ++i) {
        int number = std::exchange(numbers_[i], 0);
        if (number == 0) continue;
        try {
            files_.close(number);
        } catch (const PlatformError&) {
            if (!remove && !failure) failure = std::current_exception();  // what it holds is not used when removed
        }
        if (remove) removeIfThere(files_.fileSystem(), files_.hostPath(names_[i]));
    }
    if (failure) std::rethrow_exception(failure);
}

}  // namespace dezidu
