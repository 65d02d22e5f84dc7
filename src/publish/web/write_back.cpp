/*
 * Hands ranges of a file to the system, in the caller's thread or through a queue emptied by one
 * worker thread. The mutex guards the queue, the finishing flag and the failure; finish() joins
 * the worker before it reads the failure.
 */
#include "publish/web/write_back.hpp"

#include "platform/files/owned_file.hpp"

namespace dezidu {

WriteBack::WriteBack(OwnedFile& file, bool beside) : file_(file), beside_(beside) {}

WriteBack::~WriteBack() { stop(); }

void WriteBack::send(std::int64_t offset, std::int64_t length) {
    if (!beside_) {
        file_.startWriteBack(offset, length);
        return;
    }
    // The thread begins with the first step: a file of less than a step has none.
    if (!thread_.joinable()) thread_ = std::thread([this] { run(); });
    {
        std::lock_guard lock(mutex_);
        steps_.emplace_back(offset, length);
    }
    changed_.notify_one();
}

void WriteBack::finish() {
    stop();
    // The finishing flag stays set, so a new worker would be of no use for later steps; they take
    // the direct way.
    beside_ = false;
    if (failure_) std::rethrow_exception(std::exchange(failure_, nullptr));
}

void WriteBack::stop() {
    if (!thread_.joinable()) return;
    {
        std::lock_guard lock(mutex_);
        finishing_ = true;
    }
    changed_.notify_one();
    thread_.join();
}

void WriteBack::run() {
    std::unique_lock lock(mutex_);
    for (;;) {
        changed_.wait(lock, [&] { return finishing_ || !steps_.empty(); });
        // Empty after the wait means finishing, so steps still queued are handled before the
        // thread ends.
        if (steps_.empty()) return;
        auto [offset, length] = steps_.front();
        steps_.pop_front();
        if (failure_) continue;  // after a failure the rest is only let go
        lock.unlock();
        std::exception_ptr failed;
        try {
            file_.startWriteBack(offset, length);
        } catch (...) {
            failed = std::current_exception();
        }
        lock.lock();
        if (failed) failure_ = failed;
    }
}

}  // namespace dezidu
