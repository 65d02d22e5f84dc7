#include "publish/readers/news_bulletins.hpp"

#include <algorithm>
#include <cstring>
#include <deque>
#include <limits>
#include <memory>
#include <optional>
#include <span>
#include <thread>
#include <vector>

#include "config/settings.hpp"
#include "platform/files/file_reader.hpp"
#include "platform/files/file_system.hpp"
#include "platform/files/files.hpp"
#include "platform/files/scratch_file.hpp"
#include "platform/base/platform_error.hpp"
#include "platform/machine/cp437.hpp"
#include "publish/readers/bulletin_expiry.hpp"
#include "publish/update/news_paths.hpp"
#include "publish/readers/bulletins_in_step.hpp"
#include "publish/readers/kept_copy.hpp"
#include "publish/readers/line_reader.hpp"
#include "publish/readers/news_source.hpp"

namespace dezidu {

namespace {

// The news file of each format, open for one reading in step.
class AllSources {
public:
    // From the files an update replaces when `work` is given, else from the news paths; named in
    // messages as the settings name them.
    // Of the formats that are news files of their own (the outputs made from them hold none).
    // With `copies`, each file is read through its copy into its working file (see kept_copy.hpp).
    AllSources(Files& files, NewsFormats allFormats, const Settings& settings, const NewsWorkFiles* work = nullptr,
               KeptCopies* copies = nullptr) {
        auto formats = newsFilesOf(allFormats);
        for (std::size_t i = 0; i < formats.size(); ++i) {
            const auto& path = formats[i]->newsPath(settings);
            sources_.emplace_back(files.fileSystem(), work ? (*work)[i].news : files.hostPath(path), path);
            auto& source = sources_.back();
            ByteSource* bytes = &source.bytes();
            if (copies && source.missing()) copies->addNone();
            else if (copies) bytes = &copies->add(source.file(), (*work)[i].name, (*work)[i].moves);
            lines_.emplace_back(*bytes);
            stepped_.push_back({formats[i]->id(), path, sources_.back().missing(), &lines_.back()});
        }
    }
    std::span<const SteppedFile> stepped() const { return stepped_; }
    NewsSource& source(std::size_t i) { return sources_[i]; }
    // The files open, for the caller to close: nothing is read through these sources any more.
    std::vector<std::unique_ptr<FileReader>> takeFiles() {
        std::vector<std::unique_ptr<FileReader>> taken;
        for (auto& source : sources_)
            if (!source.missing()) taken.push_back(source.takeFile());
        return taken;
    }
    bool noneThere() const {
        return std::all_of(sources_.begin(), sources_.end(), [](const NewsSource& s) { return s.missing(); });
    }

private:
    std::deque<NewsSource> sources_;  // kept in place: the readers point at them
    std::deque<LineReader> lines_;
    std::vector<SteppedFile> stepped_;
};

// A stretch of a file's bytes that a change takes out.
struct Stretch {
    std::size_t offset = 0, length = 0;
};

void addStretch(std::vector<Stretch>& stretches, std::size_t offset, std::size_t length) {
    if (!stretches.empty() && stretches.back().offset + stretches.back().length == offset) stretches.back().length += length;
    else stretches.push_back({offset, length});
}

// The old file without the stretches, into the working file `workFile`.
void copyKept(Files& files, FileReader& from, const std::vector<Stretch>& out, const std::string& workFile,
              bool sendOnToDisk) {
    int to = files.open(workFile, FileMode::newFile);
    if (sendOnToDisk) files.writeBackAsWritten(to);
    std::int64_t at = 0;
    for (const auto& s : out) {
        files.copyFrom(to, from, at, static_cast<std::int64_t>(s.offset) - at);
        at = static_cast<std::int64_t>(s.offset + s.length);
    }
    files.copyFrom(to, from, at, std::numeric_limits<std::int64_t>::max());
    files.close(to);
}

// The bulletins taken out, to tell once the change is made: their numbers, dates and subjects,
// held in a MiB, and put aside in a nameless temporary file a MiB at a time beyond it.
class TakenBulletins {
public:
    void add(int number, const IndexedBulletin& b) {
        if (held_.empty()) held_.reserve(kMostHeld);  // in one piece: never copied as it grows
        if (held_.size() + b.subject.size() + kHeader > kMostHeld) putAside();
        int fields[] = {number, b.date.year, b.date.month, b.date.day, static_cast<int>(b.subject.size())};
        held_.append(reinterpret_cast<const char*>(fields), sizeof fields);
        held_ += b.subject;
    }

    // Those put aside first, in order, then those held.
    void tell(const std::function<void(int, const IndexedBulletin&)>& taken) {
        IndexedBulletin b;
        std::string piece;
        std::size_t offset = 0;
        for (std::size_t length : pieces_) {
            piece.resize(length);
            for (std::size_t got = 0; got < length;) {
                std::size_t n = aside_->readAt(offset + got, piece.data() + got, length - got);
                if (n == 0) throw PlatformError(err::inputPastEnd, "read the bulletins taken out again: their temporary file is short");
                got += n;
            }
            offset += length;
            tellAll(piece, b, taken);
        }
        tellAll(held_, b, taken);
    }

private:
    static constexpr std::size_t kHeader = 5 * sizeof(int);
    static constexpr std::size_t kMostHeld = 1024 * 1024;

    void putAside() {
        if (!aside_) aside_ = std::make_unique<ScratchFile>("the bulletins taken out");
        aside_->append(held_);
        pieces_.push_back(held_.size());
        held_.clear();
    }

    static void tellAll(std::string_view records, IndexedBulletin& b,
                        const std::function<void(int, const IndexedBulletin&)>& taken) {
        for (std::size_t at = 0; at < records.size();) {
            int fields[5];
            std::memcpy(fields, records.data() + at, sizeof fields);
            b.date = {fields[1], fields[2], fields[3]};
            b.subject.assign(records, at + sizeof fields, static_cast<std::size_t>(fields[4]));
            at += sizeof fields + b.subject.size();
            taken(fields[0], b);
        }
    }

    std::string held_;
    std::unique_ptr<ScratchFile> aside_;
    std::vector<std::size_t> pieces_;  // the bytes of each MiB put aside
};

// The first file's bulletin with its last day; a copy in `room` only where the bulletins expire.
const IndexedBulletin& withLastDay(const IndexedBulletin& b, const BulletinExpiry& expiry, const BulletinIdentity& identity,
                                   IndexedBulletin& room) {
    if (expiry.empty()) return b;
    room = b;
    room.lastDay = expiry.lastDayOf(identity);
    return room;
}

// Leaves the update before anything is put in place.
struct NothingChosen {};

// The words that refuse files out of step, from the first of a row's differences (UTF-8).
std::string partingWords(const NewsFinding& d, std::span<const SteppedFile> files) {
    auto nameOf = [&](NewsFormatId id) {
        for (const auto& f : files)
            if (f.format == id) return f.name;
        return std::string();
    };
    std::string place = nameOf(d.file) + ":" + std::to_string(d.line);
    if (d.other) place += ", " + nameOf(*d.other) + ":" + std::to_string(d.otherLine);
    return cp437ToUtf8(d.other ? "the news files disagree at " + place + ": " + d.message : place + ": " + d.message);
}

}  // namespace

NewsTop newsTopOf(const Settings& settings) { return settings.keepHead ? NewsTop::head : NewsTop::bulletins; }

NewsBulletins readNewsBulletins(Files& files, NewsFormats formats, const Settings& settings,
                                const std::function<void(int, const IndexedBulletin&)>& each, const NewsWorkFiles* work) {
    AllSources all(files, formats, settings, work);
    auto expiry = BulletinExpiry::read(files, kExpiryFileName);
    IndexedBulletin lastDay;
    NewsBulletins result;
    result.noFiles = all.noneThere();
    readInStep(all.stepped(), {newsTopOf(settings), !expiry.empty()}, [&](const BulletinRow& row) {
        if (!row.differences.empty()) {
            result.partsAt = row.number;
            result.parting = partingWords(row.differences.front(), all.stepped());
            return false;
        }
        ++result.bulletins;
        if (!each) return true;
        each(row.number, withLastDay(*row.bulletins.front(), expiry, row.identity, lastDay));
        return true;
    });
    return result;
}

int takeOutBulletins(Files& files, NewsFormats formats, const Settings& settings, const NewsUpdateOptions& options,
                     const BulletinChoice& choose, const std::function<void(int, const IndexedBulletin&)>& taken) {
    TakenBulletins told;
    std::unique_ptr<AllSources> all;  // the old files, open until the bulletins taken out are told
    int count = 0;
    auto update = options;
    update.changesSideFile = true;
    try {
        updateNewsFiles(files, formats, settings, update, [&](const NewsWorkFiles& work) {
            // The bytes kept go into the working files as the reading passes them, where the files
            // are read in order; where few are kept and the file system takes calls at once, the
            // files are read in parts on several threads (quick_feeds.hpp), and the bytes kept
            // copied after. The files' lines are read only within this call.
            bool inParts = choose.takesMost && files.fileSystem().takesCallsAtOnce();
            KeptCopies copies(files);
            all = std::make_unique<AllSources>(files, formats, settings, &work, inParts ? nullptr : &copies);
            auto expiry = BulletinExpiry::read(files, kExpiryFileName);
            IndexedBulletin lastDay;
            std::vector<BulletinIdentity> kept;  // of the bulletins that stay, when some expire
            std::vector<std::vector<Stretch>> out(work.size());
            auto end = readInStep(all->stepped(), {newsTopOf(settings), !expiry.empty()}, [&](const BulletinRow& row) {
                if (!row.differences.empty())
                    throw NewsFilesOutOfStep(partingWords(row.differences.front(), all->stepped()));
                const auto& first = withLastDay(*row.bulletins.front(), expiry, row.identity, lastDay);
                bool take = choose.take(row.number, first);
                for (std::size_t i = 0; i < out.size(); ++i) {
                    const auto& b = *row.bulletins[i];
                    if (take) addStretch(out[i], b.offset, b.length);
                    if (inParts) continue;
                    auto* copy = copies[i];  // every file of a row that agrees is there
                    if (take) {
                        copy->keepTo(b.offset);
                        copy->leaveOutTo(b.offset + b.length);
                    } else {
                        copy->keepTo(b.offset + b.length);
                    }
                }
                if (!take) {
                    if (!expiry.empty()) kept.push_back(row.identity);
                    return true;
                }
                ++count;
                if (taken) told.add(row.number, first);
                return true;
            });
            if (choose.counted) choose.counted(end.bulletins.front());
            if (count == 0) throw NothingChosen{};
            if (!inParts && copies.whole()) {
                copies.finish();
            } else {
                // Read in parts, or the reading started over or ran ahead: the bytes kept are
                // copied once it is done.
                copies.drop();
                for (std::size_t i = 0; i < work.size(); ++i)
                    copyKept(files, all->source(i).file(), out[i], work[i].name, work[i].moves);
            }
            // The last days of the bulletins taken out go with them.
            auto left = expiry;
            left.keepOnly(kept);
            if (left != expiry) left.write(files, sideWorkFileIn(options.workingFolder));
        });
    } catch (const NothingChosen&) {
        return 0;
    }
    // The old files are closed while the bulletins taken out are told, each on a thread of its
    // own where the file system takes calls at once: the close that drops the last of a large
    // replaced file gives back its pages, which takes a while.
    {
        std::vector<std::jthread> closing;
        if (all && files.fileSystem().takesCallsAtOnce()) {
            auto old = all->takeFiles();
            all.reset();
            for (auto& file : old) closing.emplace_back([file = std::move(file)]() mutable { file.reset(); });
        }
        if (taken) told.tell(taken);
    }
    all.reset();
    return count;
}

}  // namespace dezidu
