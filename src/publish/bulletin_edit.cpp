#include "publish/bulletin_edit.hpp"

#include <algorithm>
#include <deque>

#include "config/settings.hpp"
#include "platform/files/files.hpp"
#include "publish/news_formats.hpp"
#include "publish/readers/bulletins_in_step.hpp"
#include "publish/readers/byte_stretch.hpp"
#include "publish/readers/colour_free.hpp"
#include "publish/readers/line_reader.hpp"
#include "publish/readers/news_bulletins.hpp"
#include "publish/readers/news_source.hpp"
#include "publish/update/news_paths.hpp"

namespace dezidu {

namespace {

constexpr std::size_t kPiece = 64 * 1024;

// The news file of each format, open for reading in step: from the files an update replaces
// when `work` is given, else from the news paths; named in messages as the settings name them.
class OpenNews {
public:
    OpenNews(Files& files, NewsFormats allFormats, const Settings& settings, const NewsWorkFiles* work) {
        auto formats = newsFilesOf(allFormats);
        for (std::size_t i = 0; i < formats.size(); ++i) {
            const auto& path = formats[i]->newsPath(settings);
            formats_.push_back(formats[i]);
            sources_.emplace_back(files.fileSystem(), work ? (*work)[i].news : files.hostPath(path), path);
            lines_.emplace_back(sources_.back().bytes());
            stepped_.push_back({formats[i]->id(), path, sources_.back().missing(), &lines_.back()});
        }
    }
    std::span<const SteppedFile> stepped() const { return stepped_; }
    std::size_t size() const { return sources_.size(); }
    const NewsFormat& format(std::size_t i) const { return *formats_[i]; }
    ByteSource& bytes(std::size_t i) { return sources_[i].bytes(); }

private:
    std::vector<const NewsFormat*> formats_;
    std::deque<NewsSource> sources_;  // kept in place: the readers point at them
    std::deque<LineReader> lines_;
    std::vector<SteppedFile> stepped_;
};

std::string textOf(ByteSource& file, std::size_t offset, std::size_t length) {
    std::string text(length, '\0');
    ByteStretch stretch(file, offset, length);
    std::size_t at = 0;
    while (at < length) {
        std::size_t n = stretch.read(text.data() + at, length - at);
        if (n == 0) break;
        at += n;
    }
    text.resize(at);
    return text;
}

// The identity of bulletin `b` of the plain news file `file` (see identityOf), its body read a
// piece at a time: its subject, then each line of its body without colours, without the CR of
// its line end, ended by LF.
BulletinIdentity identityIn(ByteSource& file, const IndexedBulletin& b) {
    Digest digest;
    digest.add(b.subject);
    digest.add("\n");
    bool cr = false, inLine = false;
    ByteStretch body(file, b.bodyOffset, b.bodyLength);
    forEachColourFreePiece(body, [&](std::string_view piece) {
        for (char c : piece) {
            if (c == '\n') {
                digest.add("\n");
                cr = inLine = false;
                continue;
            }
            if (cr) digest.add("\r");
            cr = c == '\r';
            inLine = true;
            if (!cr) digest.addByte(static_cast<unsigned char>(c));
        }
    });
    if (inLine) digest.add("\n");
    return {b.date, digest.value()};
}

// The identities of the bulletins of the plain file that have a last day in `expiry`.
std::vector<BulletinIdentity> identitiesWithLastDays(ByteSource& file, NewsTop top, const BulletinExpiry& expiry) {
    std::vector<BulletinIdentity> found;
    ByteStretch whole(file, 0);
    LineReader lines(whole);
    BulletinScanner scanner(lines, top);
    for (auto step = scanner.next(); step != BulletinScanner::Step::rest && step != BulletinScanner::Step::unclosed;
         step = scanner.next()) {
        if (step != BulletinScanner::Step::footer) continue;
        auto identity = identityIn(file, scanner.bulletin());
        if (expiry.lastDayOf(identity)) found.push_back(identity);
    }
    return found;
}

// Writes a stretch of `from` into the open file `to`, a piece at a time.
void copyStretch(Files& files, int to, ByteSource& from, std::size_t offset, std::size_t length) {
    ByteStretch stretch(from, offset, length);
    std::vector<char> piece(kPiece);
    while (std::size_t n = stretch.read(piece.data(), piece.size())) files.write(to, {piece.data(), n});
}

// Leaves the update before anything is put in place.
struct NothingChanged {};

}  // namespace

BulletinInFiles readBulletinInFiles(Files& files, NewsFormats formats, const Settings& settings, int number,
                                    const NewsWorkFiles* work) {
    OpenNews news(files, formats, settings, work);
    BulletinInFiles held;
    readInStep(news.stepped(), {newsTopOf(settings), false}, [&](const BulletinRow& row) {
        if (!row.differences.empty()) {
            if (row.number <= number) held.partsAt = row.number;
            return false;
        }
        if (row.number == 1)
            for (const auto* b : row.bulletins) held.tops.push_back(b->offset);
        held.count = row.number;
        if (row.number < number) return true;
        held.found = true;
        for (const auto* b : row.bulletins) held.inEach.push_back(*b);
        return false;
    });
    if (held.partsAt != 0) {
        // In the words every reader gives.
        held.parting = readNewsBulletins(files, formats, settings, {}, work).parting;
        return held;
    }
    if (!held.found) return held;
    const auto& first = held.inEach.front();
    held.identity = identityIn(news.bytes(0), first);
    held.body = textOf(news.bytes(0), first.bodyOffset, first.bodyLength);
    for (std::size_t i = 0; i < news.size(); ++i) {
        if (!news.format(i).carriesColours()) continue;
        const auto& b = held.inEach[i];
        held.colouredBody = textOf(news.bytes(i), b.bodyOffset, b.bodyLength);
        break;
    }
    return held;
}

std::string editedBlock(const NewsFormat& format, const Settings& settings, const BulletinEdit& edit,
                        const CalendarDate& date) {
    return bulletinBlock(format, settings, headingFor(edit.subject, edit.redated.value_or(date)), edit.body, edit.form);
}

bool rewriteBulletin(Files& files, NewsFormats formats, const Settings& settings, const NewsUpdateOptions& options,
                     const BulletinEdit& edit) {
    auto update = options;
    update.changesSideFile = true;
    try {
        // The web page and the feed are made again from the edited news.
        updateNewsFiles(files, withOutputs(formats), settings, update, [&](const NewsWorkFiles& work) {
            auto held = readBulletinInFiles(files, formats, settings, edit.number, &work);
            if (held.partsAt != 0) throw NewsFilesOutOfStep(held.parting);
            if (!held.found || held.identity != edit.was)
                throw BulletinMoved("bulletin " + std::to_string(edit.number) +
                                    " changed while it was edited (another change of the news files came first)");
            auto date = held.inEach.front().date;
            OpenNews news(files, formats, settings, &work);
            std::vector<std::string> blocks;
            bool same = !edit.redated;
            for (std::size_t i = 0; i < news.size(); ++i) {
                const auto& b = held.inEach[i];
                blocks.push_back(editedBlock(news.format(i), settings, edit, date));
                same = same && b.length == blocks.back().size() && textOf(news.bytes(i), b.offset, b.length) == blocks.back();
            }
            if (same) throw NothingChanged{};
            for (std::size_t i = 0; i < news.size(); ++i) {
                const auto& b = held.inEach[i];
                auto& file = news.bytes(i);
                int to = files.open(work[i].name, FileMode::output);
                if (work[i].moves) files.writeBackAsWritten(to);
                if (edit.redated) {
                    // On top: below the head, above the first bulletin.
                    auto top = held.tops[i];
                    copyStretch(files, to, file, 0, top);
                    files.write(to, blocks[i]);
                    copyStretch(files, to, file, top, b.offset - top);
                } else {
                    copyStretch(files, to, file, 0, b.offset);
                    files.write(to, blocks[i]);
                }
                copyStretch(files, to, file, b.offset + b.length, ByteStretch::kToTheEnd);
                files.close(to);
            }
            // Its last day stays with it under its new identity.
            auto expiry = BulletinExpiry::read(files, kExpiryFileName);
            if (auto lastDay = expiry.lastDayOf(edit.was)) {
                auto edited = news.format(0).readBulletins(blocks[0], NewsTop::bulletins).bulletins.at(0);
                auto editedIdentity = identityOf(blocks[0], edited);
                auto kept = identitiesWithLastDays(news.bytes(0), newsTopOf(settings), expiry);
                // The edited one goes; another alike stays.
                if (auto was = std::find(kept.begin(), kept.end(), edit.was); was != kept.end()) kept.erase(was);
                kept.push_back(editedIdentity);
                expiry.setLastDay(editedIdentity, *lastDay);
                expiry.keepOnly(kept);
                expiry.write(files, sideWorkFileIn(options.workingFolder));
            }
        });
    } catch (const NothingChanged&) {
        return false;
    }
    return true;
}

}  // namespace dezidu
