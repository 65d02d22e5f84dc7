#include "publish/readers/news_bulletins.hpp"

#include <algorithm>
#include <cstring>
#include <deque>
#include <limits>
#include <memory>
#include <optional>
#include <span>
#include <vector>

#include "config/settings.hpp"
#include "platform/files/file_reader.hpp"
#include "platform/files/file_system.hpp"
#include "platform/files/files.hpp"
#include "platform/base/platform_error.hpp"
#include "platform/machine/cp437.hpp"
#include "publish/readers/bulletin_expiry.hpp"
#include "publish/update/news_paths.hpp"
#include "publish/readers/bulletins_in_step.hpp"
#include "publish/readers/kept_copy.hpp"
#include "publish/readers/line_reader.hpp"
#include "publish/readers/news_source.hpp"
#include "publish/readers/quick_bulletins.hpp"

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

// A stretch of a source, as a source of its own.
class StretchOf : public ByteSource {
public:
    StretchOf(FileReader& file, std::size_t offset, std::size_t length) : file_(file), offset_(offset), length_(length) {
        seek(0);
    }
    void seek(std::int64_t offset) override {
        auto at = std::min(length_, static_cast<std::size_t>(offset));
        file_.seek(static_cast<std::int64_t>(offset_ + at));
        left_ = length_ - at;
    }
    std::size_t read(char* buffer, std::size_t count) override {
        std::size_t n = file_.read(buffer, std::min(count, left_));
        left_ -= n;
        return n;
    }

private:
    FileReader& file_;
    std::size_t offset_, length_, left_ = 0;
};

// The bulletins taken out, to tell once the change is made: the first of them held in a
// MiB (their numbers, dates and subjects), the rest read again from the old first file.
class TakenBulletins {
public:
    void add(int number, const IndexedBulletin& b) {
        holding_ = holding_ && held_.size() + b.subject.size() + kHeader <= kMostHeld;
        if (holding_) {
            if (held_.empty()) held_.reserve(kMostHeld);  // in one piece: never copied as it grows
            int fields[] = {number, b.date.year, b.date.month, b.date.day, static_cast<int>(b.subject.size())};
            held_.append(reinterpret_cast<const char*>(fields), sizeof fields);
            held_ += b.subject;
            lastHeld_ = number;
        }
        if (lastTaken_ == number - 1 && !runs_.empty()) {
            runs_.back().length += b.length;
            ++runs_.back().count;
        } else {
            runs_.push_back({number, b.offset, b.length, 1});
        }
        lastTaken_ = number;
    }

    void tell(FileReader& oldPlain, const std::function<void(int, const IndexedBulletin&)>& taken) const {
        IndexedBulletin b;
        for (std::size_t at = 0; at < held_.size();) {
            int fields[5];
            std::memcpy(fields, held_.data() + at, sizeof fields);
            b.date = {fields[1], fields[2], fields[3]};
            b.subject.assign(held_, at + sizeof fields, static_cast<std::size_t>(fields[4]));
            at += sizeof fields + b.subject.size();
            taken(fields[0], b);
        }
        for (const auto& run : runs_) {
            if (run.firstNumber + run.count - 1 > lastHeld_) tellAgain(oldPlain, run, taken);
        }
    }

private:
    static constexpr std::size_t kHeader = 5 * sizeof(int);
    static constexpr std::size_t kMostHeld = 1024 * 1024;

    struct Run {  // bulletins taken out one after the other, in the old plain file
        int firstNumber = 0;
        std::size_t offset = 0, length = 0;
        int count = 0;
    };

    // The bulletins of a run that are not held, read again: quickly, and where the quick reading
    // cannot vouch for one, carefully from the start of the run.
    void tellAgain(FileReader& oldPlain, const Run& run, const std::function<void(int, const IndexedBulletin&)>& taken) const {
        StretchOf bytes(oldPlain, run.offset, run.length);
        int number = run.firstNumber;
        QuickBulletin quick;
        QuickBulletins reader(bytes, NewsTop::bulletins, false);
        while (reader.next(quick)) {
            if (number > lastHeld_) taken(number, quick.bulletin);
            ++number;
        }
        if (reader.atRest()) return;
        int told = std::max(number, lastHeld_ + 1);  // the bulletins before it are told
        bytes.seek(0);
        LineReader lines(bytes);
        BulletinScanner scanner(lines);
        number = run.firstNumber;
        for (auto step = scanner.next(); step != BulletinScanner::Step::rest; step = scanner.next()) {
            if (step != BulletinScanner::Step::footer) continue;
            if (number >= told) taken(number, scanner.bulletin());
            ++number;
        }
    }

    std::string held_;
    bool holding_ = true;
    int lastHeld_ = 0;
    std::vector<Run> runs_;
    int lastTaken_ = -1;
};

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
        IndexedBulletin b = *row.bulletins.front();
        if (!expiry.empty()) b.lastDay = expiry.lastDayOf(row.identity);
        each(row.number, b);
        return true;
    });
    return result;
}

int takeOutBulletins(Files& files, NewsFormats formats, const Settings& settings, const NewsUpdateOptions& options,
                     const BulletinChoice& choose, const std::function<void(int, const IndexedBulletin&)>& taken) {
    std::unique_ptr<AllSources> all;  // open until the bulletins taken out are told
    TakenBulletins told;
    int count = 0;
    auto update = options;
    update.changesSideFile = true;
    try {
        updateNewsFiles(files, formats, settings, update, [&](const NewsWorkFiles& work) {
            // The bytes kept go into the working files as the reading passes them; the files'
            // lines are read only within this call.
            KeptCopies copies(files);
            all = std::make_unique<AllSources>(files, formats, settings, &work, &copies);
            auto expiry = BulletinExpiry::read(files, kExpiryFileName);
            std::vector<BulletinIdentity> kept;  // of the bulletins that stay, when some expire
            std::vector<std::vector<Stretch>> out(work.size());
            auto end = readInStep(all->stepped(), {newsTopOf(settings), !expiry.empty()}, [&](const BulletinRow& row) {
                if (!row.differences.empty())
                    throw NewsFilesOutOfStep(partingWords(row.differences.front(), all->stepped()));
                IndexedBulletin first = *row.bulletins.front();
                if (!expiry.empty()) first.lastDay = expiry.lastDayOf(row.identity);
                bool take = choose.take(row.number, first);
                for (std::size_t i = 0; i < out.size(); ++i) {
                    const auto& b = *row.bulletins[i];
                    auto* copy = copies[i];  // every file of a row that agrees is there
                    if (take) {
                        addStretch(out[i], b.offset, b.length);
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
            if (copies.whole()) {
                copies.finish();
            } else {
                // The reading started over or ran ahead: the bytes kept are copied once it is done.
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
    if (taken) told.tell(all->source(0).file(), taken);
    return count;
}

}  // namespace dezidu
