#include "publish/readers/quick_feeds.hpp"

#include <algorithm>
#include <condition_variable>
#include <exception>
#include <stdexcept>
#include <thread>

#include "platform/files/file_reader.hpp"

namespace dezidu {

namespace {

constexpr std::size_t kBatches = 3;            // held for each file read in order
constexpr std::size_t kBatchBulletins = 256;   // at most in a batch
constexpr std::size_t kBatchSubjects = 64 * 1024;  // bytes of subjects that end a batch
// Bytes of the file that end a batch: what a batch spans stays small (a copy of the file that
// follows the reading holds what the held batches span, see kept_copy.hpp).
constexpr std::size_t kBatchSpan = 256 * 1024;
// What the reading of a part asks for at a time: a part's reading holds little.
constexpr std::size_t kPartReadPiece = 64 * 1024;

// Bytes read anywhere, read in order from an offset.
class BytesFrom : public ByteSource {
public:
    BytesFrom(BytesAnywhere& bytes, std::size_t at) : bytes_(bytes), at_(at) {}
    std::size_t read(char* buffer, std::size_t count) override {
        std::size_t n = bytes_.readAt(static_cast<std::int64_t>(at_), buffer, count);
        at_ += n;
        return n;
    }
    void seek(std::int64_t offset) override { at_ = static_cast<std::size_t>(offset); }

private:
    BytesAnywhere& bytes_;
    std::size_t at_;
};

}  // namespace

// One file's reading.
class QuickFeeds::Feed {
public:
    virtual ~Feed() = default;
    virtual void start() = 0;
    // Stops the threads and waits for them.
    virtual void stop() = 0;
    virtual const QuickBulletin* next() = 0;
    virtual bool atRest() const = 0;
};

namespace {

// A file read in order on a thread of its own, its bulletins handed over in batches. Each side
// wakes the other only when it waits.
class InOrderFeed : public QuickFeeds::Feed, ByteSource {
public:
    InOrderFeed(ByteSource& source, NewsTop top, bool identities, std::mutex* oneRead)
        : source_(source), oneRead_(oneRead), reader_(*this, top, identities) {}

    void start() override { thread_ = std::thread([this] { produce(); }); }
    void stop() override {
        {
            std::unique_lock lock(mutex_);
            stopping_ = true;
            changed_.notify_all();
        }
        if (thread_.joinable()) thread_.join();
    }

    // On the feed's thread.
    std::size_t read(char* buffer, std::size_t count) override {
        std::unique_lock<std::mutex> lock;
        if (oneRead_) lock = std::unique_lock(*oneRead_);
        return source_.read(buffer, count);
    }
    void seek(std::int64_t) override { throw std::logic_error("a quick reading does not seek"); }

    // On the caller's thread: the batch it holds is left alone by the feed's thread.
    const QuickBulletin* next() override {
        for (;;) {
            if (holding_) {
                auto& batch = batches_[consumed_ % kBatches];
                if (taken_ < batch.size) return &batch.bulletins[taken_++];
                if (batch.last) return nullptr;
                std::unique_lock lock(mutex_);
                holding_ = false;  // done with: the thread may fill it again
                ++consumed_;
                if (producerWaits_) changed_.notify_all();
            }
            std::unique_lock lock(mutex_);
            callerWaits_ = true;
            changed_.wait(lock, [&] { return consumed_ < filled_ || failure_; });
            callerWaits_ = false;
            if (failure_ && consumed_ == filled_) std::rethrow_exception(failure_);
            holding_ = true;
            taken_ = 0;
        }
    }
    bool atRest() const override {
        std::unique_lock lock(mutex_);
        return atRest_;
    }

private:
    struct Batch {
        std::vector<QuickBulletin> bulletins;
        std::size_t size = 0;
        bool last = false;  // the reading stops after it
    };

    // On the feed's thread: fills the batches the caller has done with.
    void produce() {
        try {
            for (;;) {
                Batch* batch;
                {
                    std::unique_lock lock(mutex_);
                    producerWaits_ = true;
                    changed_.wait(lock, [&] { return filled_ - consumed_ < kBatches || stopping_; });
                    producerWaits_ = false;
                    if (stopping_) return;
                    batch = &batches_[filled_ % kBatches];
                }
                fill(*batch);
                std::unique_lock lock(mutex_);
                if (batch->last) atRest_ = reader_.atRest();
                ++filled_;
                if (callerWaits_) changed_.notify_all();
                if (batch->last) return;
            }
        } catch (...) {
            std::unique_lock lock(mutex_);
            failure_ = std::current_exception();
            changed_.notify_all();
        }
    }

    void fill(Batch& batch) {
        batch.size = 0;
        batch.last = false;
        std::size_t subjects = 0, spanned = 0;
        while (batch.size < kBatchBulletins && subjects < kBatchSubjects && spanned < kBatchSpan) {
            if (batch.bulletins.size() == batch.size) batch.bulletins.emplace_back();
            auto& b = batch.bulletins[batch.size];
            if (!reader_.next(b)) {
                batch.last = true;
                return;
            }
            subjects += b.bulletin.subject.size();
            spanned += b.bulletin.length;
            ++batch.size;
        }
    }

    ByteSource& source_;
    std::mutex* oneRead_;
    QuickBulletins reader_;
    std::thread thread_;
    mutable std::mutex mutex_;
    std::condition_variable changed_;
    // Under the lock:
    Batch batches_[kBatches];
    std::size_t filled_ = 0, consumed_ = 0;  // batches, counted from the start
    bool atRest_ = false, stopping_ = false;
    bool producerWaits_ = false, callerWaits_ = false;
    std::exception_ptr failure_;
    // The caller's:
    bool holding_ = false;
    std::size_t taken_ = 0;
};

// A file read anywhere, split into parts read on a few threads (see quick_feeds.hpp).
class SplitFeed : public QuickFeeds::Feed {
public:
    // `size` bytes of `bytes`, read on `threads` at most.
    SplitFeed(BytesAnywhere& bytes, std::size_t size, NewsTop top, bool identities, std::size_t partBytes, std::size_t threads)
        : bytes_(bytes), top_(top), identities_(identities), partBytes_(std::max<std::size_t>(partBytes, 1)) {
        parts_ = std::max<std::size_t>(1, (size + partBytes_ - 1) / partBytes_);
        threads_.resize(std::clamp<std::size_t>(threads, 1, parts_));
        slots_.resize(threads_.size() + 1);
    }

    void start() override {
        for (auto& thread : threads_) thread = std::thread([this] { work(); });
    }
    void stop() override {
        {
            std::unique_lock lock(mutex_);
            stopping_ = true;
            work_.notify_all();
        }
        for (auto& thread : threads_)
            if (thread.joinable()) thread.join();
    }

    // On the caller's thread: the slot of the part it takes from is left alone by the threads.
    const QuickBulletin* next() override {
        for (;;) {
            if (emitting_) {
                if (taken_ < emitting_->size) {
                    auto& b = emitting_->bulletins[taken_++];
                    b.bulletin.firstLine += shift_;
                    return &b;
                }
                if (!emitting_->atBound) {  // the reading stops here
                    done_ = true;
                    atRest_ = emitting_->atRest;
                }
                at_ = emitting_->at;
                line_ = emitting_->line + shift_;
                emitting_ = nullptr;
            }
            if (done_) return nullptr;
            takeFrom(awaitNextPart());
        }
    }
    bool atRest() const override { return atRest_; }

private:
    // The bulletins of a part, and where its reading ended (see QuickBulletins).
    struct Part {
        std::vector<QuickBulletin> bulletins;
        std::size_t size = 0;
        bool anchored = false, atBound = false, atRest = false;
        std::size_t at = 0;
        int line = 0;
        std::exception_ptr failure;
        bool ready = false;  // under the lock
    };

    std::size_t startOf(std::size_t part) const { return part * partBytes_; }
    std::size_t boundOf(std::size_t part) const { return part + 1 < parts_ ? startOf(part + 1) : QuickPart::kNoBound; }

    // On a thread: reads the parts in turn, as far as the slots free allow.
    void work() {
        for (;;) {
            std::size_t part;
            {
                std::unique_lock lock(mutex_);
                ++idle_;
                work_.wait(lock, [&] { return stopping_ || nextToRead_ >= parts_ || nextToRead_ < doneWith_ + slots_.size(); });
                --idle_;
                if (stopping_ || nextToRead_ >= parts_) return;
                part = nextToRead_++;
            }
            auto& slot = slots_[part % slots_.size()];
            try {
                QuickPart where;
                if (part > 0) {
                    where.from = startOf(part) - 1;
                    where.seeking = true;
                }
                where.bound = boundOf(part);
                where.readPiece = std::clamp<std::size_t>(partBytes_, 4096, kPartReadPiece);
                read(slot, where, part == 0 ? top_ : NewsTop::bulletins);
            } catch (...) {
                slot.failure = std::current_exception();
            }
            std::unique_lock lock(mutex_);
            slot.ready = true;
            if (callerWaits_) ready_.notify_one();
        }
    }

    void read(Part& slot, const QuickPart& where, NewsTop top) {
        BytesFrom bytes(bytes_, where.from);
        QuickBulletins reader(bytes, top, identities_, where);
        slot.size = 0;
        for (;;) {
            if (slot.bulletins.size() == slot.size) slot.bulletins.emplace_back();
            if (!reader.next(slot.bulletins[slot.size])) break;
            ++slot.size;
        }
        slot.anchored = reader.anchored();
        slot.atBound = reader.atBound();
        slot.atRest = reader.atRest();
        slot.at = reader.at();
        slot.line = reader.line();
    }

    // The next part, once read; the one before it goes back to the threads.
    Part& awaitNextPart() {
        std::unique_lock lock(mutex_);
        if (current_ != kNone) {
            slots_[current_ % slots_.size()].ready = false;
            doneWith_ = current_ + 1;
            if (idle_ > 0) work_.notify_one();  // one slot more for them
        }
        current_ = current_ == kNone ? 0 : current_ + 1;
        auto& slot = slots_[current_ % slots_.size()];
        callerWaits_ = true;
        ready_.wait(lock, [&] { return slot.ready; });
        callerWaits_ = false;
        if (slot.failure) std::rethrow_exception(slot.failure);
        return slot;
    }

    // Where the reading goes on in the part just read: from the bulletin that begins where the
    // parts before it end, else read again from there.
    void takeFrom(Part& part) {
        shift_ = 0;
        taken_ = 0;
        if (current_ == 0) {  // read from the start of the file: as one reading reads it
            emitting_ = &part;
            return;
        }
        if (at_ >= boundOf(current_)) return;  // within a bulletin that runs over the whole part
        auto* begin = part.bulletins.data();
        auto* end = begin + part.size;
        auto* found = std::lower_bound(begin, end, at_, [](const QuickBulletin& b, std::size_t at) { return b.bulletin.offset < at; });
        if (found != end && found->bulletin.offset == at_) {
            emitting_ = &part;
            taken_ = static_cast<std::size_t>(found - begin);
            shift_ = line_ - found->bulletin.firstLine;
            return;
        }
        if (part.anchored && !part.atBound && part.at == at_) {  // it stopped at this very place
            emitting_ = &part;
            taken_ = part.size;
            shift_ = line_ - part.line;
            return;
        }
        QuickPart again;
        again.from = at_;
        again.line = line_;
        again.bound = boundOf(current_);
        read(again_, again, NewsTop::bulletins);
        emitting_ = &again_;
    }

    static constexpr std::size_t kNone = static_cast<std::size_t>(-1);

    BytesAnywhere& bytes_;
    NewsTop top_;
    bool identities_;
    std::size_t partBytes_, parts_;
    std::vector<std::thread> threads_;
    std::vector<Part> slots_;  // part k in slot k modulo their number
    std::mutex mutex_;
    std::condition_variable work_, ready_;
    // Under the lock:
    std::size_t nextToRead_ = 0, doneWith_ = 0;
    std::size_t idle_ = 0;  // threads that wait for a slot
    bool stopping_ = false, callerWaits_ = false;
    // The caller's:
    std::size_t current_ = kNone;
    Part again_;  // a part read again from where the parts before it end
    Part* emitting_ = nullptr;
    std::size_t taken_ = 0;
    int shift_ = 0;  // from the lines of the part to the file's
    std::size_t at_ = 0;  // where the next bulletin begins, and its line
    int line_ = 1;
    bool done_ = false, atRest_ = false;
};

}  // namespace

QuickFeeds::QuickFeeds(std::span<ByteSource* const> sources, NewsTop top, bool firstIdentities, const QuickSplit& split) {
    // The threads go evenly to the files read anywhere, those left over to the largest: a
    // reading's work goes with the bulletins and lines, which the files share (the colours of a
    // coloured copy add bytes that cost little).
    std::vector<std::size_t> sizes(sources.size()), shares(sources.size(), 1), parted;
    for (std::size_t i = 0; i < sources.size(); ++i) {
        if (auto* anywhere = sources[i]->anywhere()) {
            sizes[i] = static_cast<std::size_t>(std::max<std::int64_t>(anywhere->size(), 0));
            parted.push_back(i);
        }
    }
    std::stable_sort(parted.begin(), parted.end(), [&](std::size_t a, std::size_t b) { return sizes[a] > sizes[b]; });
    for (std::size_t k = 0; k < parted.size(); ++k)
        shares[parted[k]] = std::max<std::size_t>(1, split.threads / parted.size() + (k < split.threads % parted.size() ? 1 : 0));
    for (std::size_t i = 0; i < sources.size(); ++i) {
        bool identities = firstIdentities && i == 0;
        if (auto* anywhere = sources[i]->anywhere())
            feeds_.push_back(std::make_unique<SplitFeed>(*anywhere, sizes[i], top, identities, split.partBytes, shares[i]));
        else
            feeds_.push_back(std::make_unique<InOrderFeed>(*sources[i], top, identities,
                                                           sources[i]->takesReadsAtOnce() ? nullptr : &oneRead_));
    }
    try {
        for (auto& feed : feeds_) feed->start();
    } catch (...) {
        stop();
        throw;
    }
}

QuickFeeds::~QuickFeeds() { stop(); }

void QuickFeeds::stop() {
    for (auto& feed : feeds_) feed->stop();
}

const QuickBulletin* QuickFeeds::next(std::size_t i) { return feeds_[i]->next(); }

bool QuickFeeds::atRest(std::size_t i) const { return feeds_[i]->atRest(); }

}  // namespace dezidu
