/*
 * Streams one news file and names each bulletin in it by its date and a digest of its subject and
 * body. The constructor opens the file and reads it to its end under the shared lock. After that,
 * forEachBulletin scans it afresh from offset 0 on each call and hands out offsets with
 * identities, and block turns such an offset back into bytes.
 */
#include "door/caller_news.hpp"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <vector>

#include "platform/files/file_reader.hpp"
#include "platform/files/files.hpp"
#include "publish/news_format.hpp"
#include "publish/readers/bulletin_index.hpp"
#include "publish/readers/byte_stretch.hpp"
#include "publish/readers/colour_free.hpp"
#include "publish/readers/digest.hpp"
#include "publish/readers/line_reader.hpp"
#include "publish/readers/news_bulletins.hpp"
#include "publish/readers/news_source.hpp"
#include "publish/update/news_lock.hpp"
#include "publish/update/news_update.hpp"

namespace dezidu {

namespace {

constexpr std::size_t kPiece = 64 * 1024;

// The digest without CR bytes: a file whose line ends were changed keeps its bulletins' identities.
class LineEndFreeDigest {
public:
    void add(std::string_view bytes) {
        for (unsigned char byte : bytes)
            if (byte != '\r') digest_.addByte(byte);
    }
    std::uint64_t value() const { return digest_.value(); }

private:
    Digest digest_;
};

// The remainders hold a calendar date to 4, 2 and 2 digits, so with the dash, the 16 digits and
// the final NUL the text takes 26 of the 40 chars.
std::string identityText(const CalendarDate& date, std::uint64_t digest) {
    char text[40];
    std::snprintf(text, sizeof text, "%04d%02d%02d-%016llx", date.year % 10000, date.month % 100, date.day % 100,
                  static_cast<unsigned long long>(digest));
    return text;
}

// The identity of a bulletin whose body lies in `body`.
std::string identityOf(const IndexedBulletin& b, ByteSource& body) {
    LineEndFreeDigest digest;
    digest.add(withoutColours(b.subject));
    // The LF marks where the subject ends: without it, subject "AB" with body "C" would digest
    // like "A" with "BC".
    digest.add("\n");
    forEachColourFreePiece(body, [&](std::string_view piece) { digest.add(piece); });
    return identityText(b.date, digest.value());
}

}  // namespace

// Has to feed the digest in the same order as identityOf, or marks would no longer match. That one
// gets the body in pieces, but the digest takes single bytes, so where the pieces are cut changes
// nothing.
std::string bulletinIdentity(const CalendarDate& date, std::string_view subject, std::string_view body) {
    LineEndFreeDigest digest;
    digest.add(withoutColours(subject));
    digest.add("\n");
    digest.add(withoutColours(body));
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
    ByteStretch whole(*file_, 0);
    LineReader lines(whole);
    BulletinScanner scanner(lines, top_);
    for (;;) {
        auto step = scanner.next();
        if (step == BulletinScanner::Step::unclosed || step == BulletinScanner::Step::rest) return;
        // A bulletin is handed on only at its footer, so one left unclosed is not reported. Its
        // whole body is digested before `visit` sees it.
        if (step != BulletinScanner::Step::footer) continue;
        const auto& b = scanner.bulletin();
        ByteStretch body(*file_, b.bodyOffset, b.bodyLength);
        if (!visit({b.offset, b.length, b.date, identityOf(b, body)})) return;
    }
}

std::unique_ptr<ByteSource> CallerNews::block(const CallerBulletin& bulletin) {
    return std::make_unique<ByteStretch>(*file_, bulletin.offset, bulletin.length);
}

}  // namespace dezidu
