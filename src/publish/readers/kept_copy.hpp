// A news file copied into a working file as it is read, the stretches a change takes out left
// out: the file is read through the copy (a ByteSource), which keeps what it hands on in a ring
// of a few MiB until the caller settles it, in order: kept (written) or taken out (passed). So
// each byte is read once, and nothing held grows with the file.
//
// The reading may run on a thread of its own (quick_feeds.hpp) while the caller settles on its
// own: where the file system takes one call at a time (FileSystem::takesCallsAtOnce), the
// copies of one change share a lock under which every read and every write is made. A reading that runs further ahead of the
// settling than the ring holds, or that seeks back (the careful reading starting over), gives
// the copy up: the caller then leaves its working file unused and makes it another way.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "platform/files/file_reader.hpp"

namespace dezidu {

class Files;

class KeptCopy : public ByteSource {
public:
    // Reads `file` from its start into the working file `to` (a number open in `files`), reads
    // and writes under `fileSystem` when it is given.
    KeptCopy(FileReader& file, Files& files, int to, std::mutex* fileSystem);

    // On the reading's thread.
    std::size_t read(char* buffer, std::size_t count) override;
    void seek(std::int64_t offset) override;  // gives the copy up
    bool takesReadsAtOnce() const override { return true; }  // it takes the file system's lock where it must

    // On the caller's thread: the bytes up to `offset` written into the working file, or left
    // out. A place the reading has not reached gives the copy up.
    void keepTo(std::size_t offset);
    void leaveOutTo(std::size_t offset);
    bool givenUp() const { return givenUp_.load(std::memory_order_acquire); }
    // Once the reading is over: the rest of the file written, up to its end.
    void keepRest();

private:
    void settle(std::size_t offset, bool keep);
    void writeKept();
    std::unique_lock<std::mutex> lockFileSystem() const;
    void giveUp() { givenUp_.store(true, std::memory_order_release); }

    FileReader& file_;
    Files& files_;
    int to_;
    std::mutex* fileSystem_;
    std::unique_ptr<char[]> ring_;
    // File offsets: read up to `head_` (set by the reading), settled up to `tail_` (by the caller);
    // the ring holds the bytes between.
    std::atomic<std::size_t> head_{0}, tail_{0};
    std::size_t settled_ = 0;  // the caller's: kept up to here, written up to `tail_`
    std::atomic<bool> givenUp_{false};
};

// The copies of one change, one for each news file (none for a file that is not there), into
// working files they open; the working files are closed when the copies go.
class KeptCopies {
public:
    explicit KeptCopies(Files& files);
    ~KeptCopies();
    KeptCopies(const KeptCopies&) = delete;
    KeptCopies& operator=(const KeptCopies&) = delete;

    // The copy of `file` into the new working file `workFile` (sent on to the disk as it is
    // written when `sendOnToDisk`), read through what it gives.
    KeptCopy& add(FileReader& file, const std::string& workFile, bool sendOnToDisk);
    // A file with nothing to copy.
    void addNone();

    KeptCopy* operator[](std::size_t i) { return copies_[i].get(); }
    // Whether every copy has kept up with its reading.
    bool whole() const;
    // Every copy with the rest of its file, its working file closed.
    void finish();
    // Every working file closed and removed, for another way of making them.
    void drop();

private:
    void closeAll(bool remove);

    Files& files_;
    std::mutex fileSystem_;
    bool oneCallAtATime_;
    std::vector<std::unique_ptr<KeptCopy>> copies_;
    std::vector<int> numbers_;  // the open working files (0: none)
    std::vector<std::string> names_;
};

}  // namespace dezidu
