#include "publish/readers/ansi_pages.hpp"

#include <algorithm>

#include "platform/files/file_reader.hpp"

namespace dezidu {

namespace {

constexpr std::size_t kFirstSpacing = 64 * 1024;  // bytes between two states kept, at first
constexpr std::size_t kMostMarks = 512;           // states kept, at most: 2 MiB of them
constexpr std::size_t kReadPiece = 64 * 1024;
// The first piece read for rows asked for; each piece after it is twice as long, up to
// kReadPiece. The first screen then takes only the few KiB that hold its rows (and the screen
// below them that finishes them), not a whole piece interpreted twice.
constexpr std::size_t kFirstPiece = 4 * 1024;

// Takes nothing: the reading on only counts the rows.
class NoRows : public AnsiListener {};

// Keeps the rows asked for.
class RowPicker : public AnsiListener {
public:
    RowPicker(std::int64_t first, int count) : first_(first), count_(count) {}
    void finishedRow(std::int64_t row, AnsiRow cells) override {
        if (row < first_ || row >= first_ + count_) return;
        AnsiCells copy;
        std::copy(cells.begin(), cells.end(), copy.begin());
        rows.push_back(copy);
    }
    bool done() const { return static_cast<int>(rows.size()) == count_; }
    std::vector<AnsiCells> rows;

private:
    std::int64_t first_;
    int count_;
};

}  // namespace

AnsiPages::AnsiPages(std::unique_ptr<ByteSource> file, AnsiOptions options)
    : file_(std::move(file)), options_(options), spacing_(kFirstSpacing), indexer_(options),
      buffer_(std::make_unique_for_overwrite<char[]>(kReadPiece)) {
    marks_.push_back({0, indexer_});
}

AnsiPages::~AnsiPages() = default;

std::size_t AnsiPages::readAt(std::size_t offset, std::size_t count) {
    file_->seek(static_cast<std::int64_t>(offset));
    std::size_t n = file_->read(buffer_.get(), std::min(count, kReadPiece));
    bytesRead_ += n;
    return n;
}

// Keeps the state where the reading on stands; past the most states, every other one goes and
// the spacing doubles.
void AnsiPages::keepMark() {
    marks_.push_back({indexer_.offset(), indexer_});
    if (marks_.size() <= kMostMarks) return;
    std::vector<Mark> kept;
    kept.reserve(kMostMarks);
    for (std::size_t i = 0; i < marks_.size(); i += 2) kept.push_back(marks_[i]);
    marks_ = std::move(kept);
    spacing_ *= 2;
}

bool AnsiPages::indexMore(std::size_t bytes) {
    NoRows none;
    waitingForMore_ = false;
    while (!complete_ && bytes > 0) {
        std::size_t at = indexer_.offset();
        std::size_t toMark = marks_.back().offset + spacing_ - at;  // the next state is kept there
        std::size_t asked = std::min({bytes, toMark, kReadPiece});
        std::size_t n = readAt(at, asked);
        if (n == 0 && !file_->ended()) {
            waitingForMore_ = true;
            break;
        }
        if (n == 0 || !indexer_.feed(std::string_view(buffer_.get(), n), none)) {
            indexer_.finish(none);
            total_ = indexer_.rowsHandedOn();
            complete_ = true;
            break;
        }
        bytes -= std::min(bytes, n);
        if (indexer_.offset() >= marks_.back().offset + spacing_) keepMark();
        // A stream gives what has come so far: the rows of it are there without waiting for more.
        if (n < asked) break;
    }
    return complete_;
}

void AnsiPages::indexTo(std::int64_t rows) {
    for (std::size_t piece = kFirstPiece; !complete_ && indexer_.rowsHandedOn() < rows; piece = std::min(2 * piece, kReadPiece))
        if (!indexMore(piece) && waitingForMore_) break;
}

int AnsiPages::streamToWatch() const { return complete_ ? -1 : file_->descriptorToWatch(); }

std::int64_t AnsiPages::rowsKnown() const { return complete_ ? total_ : indexer_.rowsHandedOn(); }

std::int64_t AnsiPages::rowCount() {
    while (!indexMore(16 * kReadPiece) && !waitingForMore_) {
    }
    return rowsKnown();
}

std::vector<AnsiCells> AnsiPages::rows(std::int64_t first, int count) {
    indexTo(first + count);
    // The last state from which the rows are still to come.
    auto mark = std::upper_bound(marks_.begin(), marks_.end(), first,
                                 [](std::int64_t row, const Mark& m) { return row < m.state.rowsHandedOn(); });
    const Mark& from = *std::prev(mark);
    AnsiInterpreter replay = from.state;
    RowPicker picker(first, count);
    std::size_t at = from.offset;
    for (std::size_t piece = kFirstPiece; !picker.done(); piece = std::min(2 * piece, kReadPiece)) {
        std::size_t n = readAt(at, piece);
        if (n == 0 && !file_->ended()) break;  // the rows still to come are not finished yet
        if (n == 0 || !replay.feed(std::string_view(buffer_.get(), n), picker)) {
            replay.finish(picker);
            break;
        }
        at += n;
    }
    return std::move(picker.rows);
}

}  // namespace dezidu
