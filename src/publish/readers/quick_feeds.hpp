// The quick readings (quick_bulletins.hpp) of several files at once, each on threads of its own.
//
// A file that threads may read anywhere (ByteSource::anywhere) is split into parts, read on a few
// threads at once: each part from the first heading that begins a line in it, its lines counted
// from there, up to the first bulletin that begins in the next part. A part's bulletins are taken
// from the one that begins where the reading of the parts before it ends, its lines numbered on
// from there; where none begins there (the part's reading began at a heading inside a body, say),
// the part is read again from that place. So the bulletins, their lines and where the reading
// stops are those of one reading from the start. A few parts are held at a time.
//
// Any other file is read in order on one thread, which hands its bulletins over in batches (a few
// held, each spanning little more than 256 KiB); its reads are made one at a time with the other
// files' where its source does not take reads at once (ByteSource::takesReadsAtOnce). The caller
// leaves the sources alone while the threads run, or asks their file system only under a lock
// its sources' reads take too (kept_copy.hpp).
#pragma once

#include <cstddef>
#include <memory>
#include <mutex>
#include <span>
#include <vector>

#include "publish/readers/quick_bulletins.hpp"

namespace dezidu {

class ByteSource;

// How the files read anywhere are split.
struct QuickSplit {
    std::size_t partBytes = 1024 * 1024;
    // At most, for all of them: as many for each file, those left over for the largest.
    std::size_t threads = 9;
};

class QuickFeeds {
public:
    // Reads each source from where it stands (one read anywhere, from its start); the first one's
    // bulletins with their identities when `firstIdentities`. The threads start at once.
    QuickFeeds(std::span<ByteSource* const> sources, NewsTop top, bool firstIdentities, const QuickSplit& split = {});
    // Stops the threads and waits for them: the sources are then the caller's again.
    ~QuickFeeds();
    QuickFeeds(const QuickFeeds&) = delete;
    QuickFeeds& operator=(const QuickFeeds&) = delete;

    // The next bulletin of file `i` (kept until the next call for that file); null where its
    // reading stops. A read of the file that fails throws here.
    const QuickBulletin* next(std::size_t i);
    // Where the reading of file `i` stopped (see QuickBulletins::atRest).
    bool atRest(std::size_t i) const;

    class Feed;

private:
    void stop();

    std::mutex oneRead_;  // held by a reading in order whose source takes no reads at once
    std::vector<std::unique_ptr<Feed>> feeds_;
};

}  // namespace dezidu
