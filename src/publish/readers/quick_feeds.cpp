#include "publish/readers/quick_feeds.hpp"

#include <exception>
#include <stdexcept>
#include <thread>

#include "platform/files/file_reader.hpp"

namespace dezidu {

namespace {

constexpr std::size_t kBatches = 3;            // held for each file
constexpr std::size_t kBatchBulletins = 256;   // at most in a batch
constexpr std::size_t kBatchSubjects = 64 * 1024;  // bytes of subjects that end a batch
// Bytes of the file that end a batch: what a batch spans stays small (a copy of the file that
// follows the reading holds what the held batches span, see kept_copy.hpp).
constexpr std::size_t kBatchSpan = 256 * 1024;

}  // namespace

// One file: its reading on a thread of its own.
class QuickFeeds::Feed : public ByteSource {
public:
    Feed(QuickFeeds& owner, ByteSource& source, NewsTop top, bool identities)
        : owner_(owner), source_(source), reader_(*this, top, identities) {}

    void start() { thread_ = std::thread([this] { produce(); }); }
    void join() {
        if (thread_.joinable()) thread_.join();
    }

    // On the feed's thread: one read of the files at a time, whichever feed makes it.
    std::size_t read(char* buffer, std::size_t count) override {
        std::unique_lock lock(owner_.readMutex_);
        return source_.read(buffer, count);
    }
    void seek(std::int64_t) override { throw std::logic_error("a quick reading does not seek"); }

    // On the caller's thread, without the lock: the next bulletin of the batch it holds, which
    // the feed's thread leaves alone.
    const QuickBulletin* held() {
        if (!holding_) return nullptr;
        auto& batch = batches_[consumed_ % kBatches];
        return taken_ < batch.size ? &batch.bulletins[taken_++] : nullptr;
    }

    // On the caller's thread, under the lock.
    const QuickBulletin* next(std::unique_lock<std::mutex>& lock) {
        for (;;) {
            if (holding_) {
                auto& batch = batches_[consumed_ % kBatches];
                if (taken_ < batch.size) return &batch.bulletins[taken_++];
                if (batch.last) return nullptr;
                holding_ = false;  // done with: the thread may fill it again
                ++consumed_;
                owner_.changed_.notify_all();
            }
            owner_.changed_.wait(lock, [&] { return consumed_ < filled_ || failure_; });
            if (failure_ && consumed_ == filled_) std::rethrow_exception(failure_);
            holding_ = true;
            taken_ = 0;
        }
    }
    bool atRest() const { return atRest_; }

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
                    std::unique_lock lock(owner_.mutex_);
                    owner_.changed_.wait(lock, [&] { return filled_ - consumed_ < kBatches || owner_.stopping_; });
                    if (owner_.stopping_) return;
                    batch = &batches_[filled_ % kBatches];
                }
                fill(*batch);
                std::unique_lock lock(owner_.mutex_);
                if (batch->last) atRest_ = reader_.atRest();
                ++filled_;
                owner_.changed_.notify_all();
                if (batch->last) return;
            }
        } catch (...) {
            std::unique_lock lock(owner_.mutex_);
            failure_ = std::current_exception();
            owner_.changed_.notify_all();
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

    QuickFeeds& owner_;
    ByteSource& source_;
    QuickBulletins reader_;
    std::thread thread_;
    // Under the owner's lock:
    Batch batches_[kBatches];
    std::size_t filled_ = 0, consumed_ = 0;  // batches, counted from the start
    bool atRest_ = false;
    std::exception_ptr failure_;
    // The caller's:
    bool holding_ = false;
    std::size_t taken_ = 0;
};

QuickFeeds::QuickFeeds(std::span<ByteSource* const> sources, NewsTop top, bool firstIdentities) {
    for (std::size_t i = 0; i < sources.size(); ++i)
        feeds_.push_back(std::make_unique<Feed>(*this, *sources[i], top, firstIdentities && i == 0));
    try {
        for (auto& feed : feeds_) feed->start();
    } catch (...) {
        stop();
        throw;
    }
}

QuickFeeds::~QuickFeeds() { stop(); }

void QuickFeeds::stop() {
    {
        std::unique_lock lock(mutex_);
        stopping_ = true;
        changed_.notify_all();
    }
    for (auto& feed : feeds_) feed->join();
}

const QuickBulletin* QuickFeeds::next(std::size_t i) {
    if (const auto* b = feeds_[i]->held()) return b;
    std::unique_lock lock(mutex_);
    return feeds_[i]->next(lock);
}

bool QuickFeeds::atRest(std::size_t i) const {
    std::unique_lock lock(mutex_);
    return feeds_[i]->atRest();
}

}  // namespace dezidu
