#include "door/caller_news.hpp"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <vector>

#include "platform/files/file_reader.hpp"
#include "platform/files/files.hpp"
#include "publish/news_format.hpp"
#include "publish/readers/bulletin_index.hpp"
#include "publish/readers/digest.hpp"
#include "publish/readers/line_reader.hpp"
#include "publish/readers/news_bulletins.hpp"
#include "publish/readers/news_source.hpp"
#include "publish/update/news_lock.hpp"
#include "publish/update/news_update.hpp"

namespace dezidu {

namespace {

constexpr std::size_t kPiece = 64 * 1024;

// The digest of text without its SGR sequences (ESC [ digits and semicolons m) and without CR
// bytes, worked out as the text comes, a piece at a time: a file whose line ends were changed
// keeps its bulletins' identities. Bytes that may begin a colour are digested apart until the
// sequence ends: dropped when it is one, taken as text when it is not.
class ColourFreeDigest {
public:
    void add(std::string_view bytes) {
        for (unsigned char byte : bytes) addByte(byte);
    }
    // The end of a text: what began as a colour and did not end as one is text.
    void endText() {
        if (state_ != State::text) text_ = pending_;
        state_ = State::text;
    }
    std::uint64_t value() const { return text_.value(); }

private:
    enum class State { text, escape, parameters };

    void addByte(unsigned char byte) {
        if (state_ == State::escape && byte == '[') {
            pending_.addByte(byte);
            state_ = State::parameters;
            return;
        }
        if (state_ == State::parameters && ((byte >= '0' && byte <= '9') || byte == ';')) {
            pending_.addByte(byte);
            return;
        }
        if (state_ == State::parameters && byte == 'm') {
            state_ = State::text;  // a colour: none of it is digested
            return;
        }
        endText();
        if (byte == 0x1b) {
            pending_ = text_;
            pending_.addByte(byte);
            state_ = State::escape;
        } else if (byte != '\r') {
            text_.addByte(byte);
        }
    }

    Digest text_, pending_;
    State state_ = State::text;
};

std::string identityText(const CalendarDate& date, std::uint64_t digest) {
    char text[40];
    std::snprintf(text, sizeof text, "%04d%02d%02d-%016llx", date.year % 10000, date.month % 100, date.day % 100,
                  static_cast<unsigned long long>(digest));
    return text;
}

// A stretch of the open file, read from a place of its own: several stand over one file at once,
// each seeking to where it stands before it reads.
class FileStretch : public ByteSource {
public:
    FileStretch(FileReader& file, std::size_t offset, std::size_t length) : file_(file), offset_(offset), length_(length) {}
    std::size_t read(char* buffer, std::size_t count) override {
        std::size_t n = std::min(count, length_ - at_);
        if (n == 0) return 0;
        file_.seek(static_cast<std::int64_t>(offset_ + at_));
        n = file_.read(buffer, n);
        at_ += n;
        return n;
    }
    void seek(std::int64_t offset) override { at_ = std::min(length_, static_cast<std::size_t>(std::max<std::int64_t>(offset, 0))); }

private:
    FileReader& file_;
    std::size_t offset_, length_, at_ = 0;
};

constexpr std::size_t kToTheEnd = static_cast<std::size_t>(-1) / 2;

// The identity of a bulletin whose body lies in `body`.
std::string identityOf(const IndexedBulletin& b, ByteSource& body) {
    ColourFreeDigest digest;
    digest.add(b.subject);
    digest.endText();
    digest.add("\n");
    std::vector<char> piece(kPiece);
    while (std::size_t n = body.read(piece.data(), piece.size())) digest.add({piece.data(), n});
    digest.endText();
    return identityText(b.date, digest.value());
}

}  // namespace

std::string bulletinIdentity(const CalendarDate& date, std::string_view subject, std::string_view body) {
    ColourFreeDigest digest;
    digest.add(subject);
    digest.endText();
    digest.add("\n");
    digest.add(body);
    digest.endText();
    return identityText(date, digest.value());
}

CallerNews::CallerNews(Files& files, const NewsFormat& format, const Settings& settings) : top_(newsTopOf(settings)) {
    // Read as the other readers read, under the news folders' shared lock: never in the midst of
    // an update.
    const NewsFormat* formats[] = {&format};
    auto reading = lockForReading(files, formats, settings);
    const auto& path = format.newsPath(settings);
    file_ = openNewsFile(files.fileSystem(), files.hostPath(path), path);
    std::vector<char> piece(kPiece * 16);
    while (file_->read(piece.data(), piece.size()) > 0) {
    }
}

CallerNews::~CallerNews() = default;

void CallerNews::forEachBulletin(const std::function<bool(const CallerBulletin&)>& visit) {
    FileStretch whole(*file_, 0, kToTheEnd);
    LineReader lines(whole);
    BulletinScanner scanner(lines, top_);
    for (;;) {
        auto step = scanner.next();
        if (step == BulletinScanner::Step::unclosed || step == BulletinScanner::Step::rest) return;
        if (step != BulletinScanner::Step::footer) continue;
        const auto& b = scanner.bulletin();
        FileStretch body(*file_, b.bodyOffset, b.bodyLength);
        if (!visit({b.offset, b.length, b.date, identityOf(b, body)})) return;
    }
}

std::unique_ptr<ByteSource> CallerNews::block(const CallerBulletin& bulletin) {
    return std::make_unique<FileStretch>(*file_, bulletin.offset, bulletin.length);
}

}  // namespace dezidu
