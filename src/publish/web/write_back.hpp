// A file being written sent on to the disk a step at a time: where the file system takes calls
// at once (FileSystem::takesCallsAtOnce), a thread of its own asks for each step while the
// writing goes on, so that the writer does not wait for the system to hand the pages over;
// otherwise each step is asked for at once, in the order of the calls.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <exception>
#include <mutex>
#include <thread>
#include <utility>

namespace dezidu {

class OwnedFile;

class WriteBack {
public:
    WriteBack(OwnedFile& file, bool beside);
    ~WriteBack();  // waits for the thread; a failure not yet told is dropped
    WriteBack(const WriteBack&) = delete;
    WriteBack& operator=(const WriteBack&) = delete;

    // `length` bytes from `offset` on, all written already, go on to the disk.
    void send(std::int64_t offset, std::int64_t length);
    // Waits until every step asked for is handed to the system; the first that failed throws
    // its PlatformError here. Steps sent after it are asked for at once.
    void finish();

private:
    void run();
    void stop();

    OwnedFile& file_;
    bool beside_;
    std::mutex mutex_;
    std::condition_variable changed_;
    std::deque<std::pair<std::int64_t, std::int64_t>> steps_;
    bool finishing_ = false;
    std::exception_ptr failure_;
    std::thread thread_;
};

}  // namespace dezidu
