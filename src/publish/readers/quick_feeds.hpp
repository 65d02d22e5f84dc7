// The quick readings (quick_bulletins.hpp) of several files at once: each file's bulletins are
// found on a thread of its own, which reads the file itself, and handed over in batches. The
// threads read one at a time, so that the file system is never asked two things at once, and
// the caller leaves it alone while they run (or asks it only under a lock its sources' reads
// take too, see kept_copy.hpp). A few batches are held for each file, whatever its size, each
// spanning little more than 256 KiB of it.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <memory>
#include <mutex>
#include <span>
#include <vector>

#include "publish/readers/quick_bulletins.hpp"

namespace dezidu {

class ByteSource;

class QuickFeeds {
public:
    // Reads each source from where it stands; the first one's bulletins with their identities
    // when `firstIdentities`. The threads start at once.
    QuickFeeds(std::span<ByteSource* const> sources, NewsTop top, bool firstIdentities);
    // Stops the threads and waits for them: the sources are then the caller's again.
    ~QuickFeeds();
    QuickFeeds(const QuickFeeds&) = delete;
    QuickFeeds& operator=(const QuickFeeds&) = delete;

    // The next bulletin of file `i` (kept until the next call for that file); null where its
    // reading stops. A read of the file that fails throws here.
    const QuickBulletin* next(std::size_t i);
    // Where the reading of file `i` stopped (see QuickBulletins::atRest).
    bool atRest(std::size_t i) const;

private:
    class Feed;
    void stop();

    mutable std::mutex mutex_;
    std::mutex readMutex_;  // held by the feed that reads
    std::condition_variable changed_;
    bool stopping_ = false;
    std::vector<std::unique_ptr<Feed>> feeds_;
};

}  // namespace dezidu
