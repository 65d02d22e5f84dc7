/*
 * Walks the plain and the ANSI news side by side, either to list their bulletins or to cut chosen
 * ones out of both. A removal first collects byte ranges during the paired read, then copies what
 * lies outside them into the working files, and after the update has finished scans the removed
 * ranges again to report them. Both paths stop at the first pair that differs, the listing by
 * returning what it has so far, the removal by throwing. The reading, copying and reporting passes
 * share the same open files, so each must seek before it reads.
 */
#include "publish/news_bulletins.hpp"

#include <cerrno>
#include <memory>
#include <optional>

#include "config/settings.hpp"
#include "platform/files/file_identity.hpp"
#include "platform/files/file_reader.hpp"
#include "platform/files/file_system.hpp"
#include "platform/files/files.hpp"
#include "platform/files/platform_error.hpp"
#include "platform/machine/cp437.hpp"
#include "publish/news_source.hpp"

namespace dezidu {

namespace {

constexpr std::size_t kCopyPiece = 1024 * 1024;

// Both news files open for one reading in step.
struct BothSources {
    NewsSource plain, ansi;
    NewsPairNames names;

    BothSources(Files& files, const Settings& settings)
        : plain(files, settings.asciiPath), ansi(files, settings.ansiPath) {
        // Filled in the body because missing() can be asked only once both sources are
        // constructed.
        names = {settings.asciiPath, settings.ansiPath, plain.missing(), ansi.missing()};
    }
};

// A stretch of a file's bytes that a change takes out.
struct Stretch {
    std::size_t offset = 0, length = 0;
};

// Ranges must arrive in ascending order, since only the last one is tried for a merge. With 100+50
// stored, adding offset 150, length 30 makes it 100+80; offset 160 would start a new range.
void addStretch(std::vector<Stretch>& stretches, std::size_t offset, std::size_t length) {
    if (!stretches.empty() && stretches.back().offset + stretches.back().length == offset) stretches.back().length += length;
    else stretches.push_back({offset, length});
}

// Bulletins taken out, to tell once the change is made: runs of them in the old plain file.
struct TakenRun {
    int firstNumber = 0;
    std::size_t offset = 0, length = 0;
};

// The old file without the stretches, into the working file `workFile`.
void copyKept(Files& files, FileReader& from, const std::vector<Stretch>& out, const std::string& workFile,
              bool sendOnToDisk) {
    int to = files.open(workFile, FileMode::newFile);
    if (sendOnToDisk) files.writeBackAsWritten(to);
    std::vector<char> buffer(kCopyPiece);
    auto copy = [&](std::size_t length) {  // from where `from` stands; to its end when length is npos
        // A length of npos is never reduced, so that call ends only when read() returns 0. A
        // length of 0 copies nothing, as when a range starts at the first byte.
        while (length > 0) {
            std::size_t n = from.read(buffer.data(), std::min(length, buffer.size()));
            if (n == 0) break;
            files.write(to, std::string_view(buffer.data(), n));
            if (length != std::string::npos) length -= n;
        }
    };
    // The paired read has left the file at some later position.
    from.seek(0);
    std::size_t at = 0;
    // Needs ascending ranges that do not overlap, or the unsigned subtraction would wrap. For one
    // range 100+50, bytes 0 to 99 are copied, the reader jumps to 150, and the final call copies
    // the remainder.
    for (const auto& s : out) {
        copy(s.offset - at);
        at = s.offset + s.length;
        from.seek(static_cast<std::int64_t>(at));
    }
    copy(std::string::npos);
    files.close(to);
}

// A stretch of a source, as a source of its own.
class StretchOf : public ByteSource {
public:
    StretchOf(FileReader& file, std::size_t offset, std::size_t length) : file_(file), offset_(offset), length_(length) {
        seek(0);
    }
    // Offsets count from the start of the stretch and are clamped to its end: in a stretch of 80
    // bytes at 300, seek(100) lands at 380 with nothing left to read.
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
    // Borrowed, and its position is shared: moving the file elsewhere between two reads would make
    // the next one return bytes from the wrong place.
    FileReader& file_;
    std::size_t offset_, length_, left_ = 0;
};

// Numbers are counted up from the run's first one at each footer, so a run starting at 4 with two
// bulletins reports 4 and 5, their numbers before the removal.
void tellTaken(FileReader& oldPlain, const std::vector<TakenRun>& runs,
               const std::function<void(int, const IndexedBulletin&)>& taken) {
    for (const auto& run : runs) {
        StretchOf bytes(oldPlain, run.offset, run.length);
        LineReader lines(bytes);
        BulletinScanner scanner(lines);
        int number = run.firstNumber;
        for (auto step = scanner.next(); step != BulletinScanner::Step::rest; step = scanner.next())
            if (step == BulletinScanner::Step::footer) taken(number++, scanner.bulletin());
    }
}

// Leaves the update before anything is put in place.
struct NothingChosen {};

}  // namespace

std::string partingWords(const NewsFinding& d, const NewsPairNames& names) {
    std::string place = d.file == NewsFile::both
                            ? names.plain + ":" + std::to_string(d.line) + ", " + names.ansi + ":" + std::to_string(d.ansiLine)
                            : (d.file == NewsFile::plain ? names.plain : names.ansi) + ":" + std::to_string(d.line);
    std::string words = d.file == NewsFile::both ? "the news files disagree at " + place + ": " + d.message
                                                 : place + ": " + d.message;
    return cp437ToUtf8(words);
}

NewsBulletins readNewsBulletins(Files& files, const Settings& settings,
                                const std::function<void(int, const IndexedBulletin&)>& each) {
    BothSources both(files, settings);
    NewsBulletins result;
    result.noFiles = both.plain.missing() && both.ansi.missing();
    LineReader plainLines(both.plain.bytes()), ansiLines(both.ansi.bytes());
    readInStep(plainLines, ansiLines, both.names, [&](const BulletinPair& pair) {
        // Tested before pair.plain is dereferenced. Returning false ends the paired read, so files
        // that part at bulletin 4 give bulletins = 3 and partsAt = 4.
        if (!pair.differences.empty()) {
            result.partsAt = pair.number;
            result.parting = partingWords(pair.differences.front(), both.names);
            return false;
        }
        ++result.bulletins;
        if (each) each(pair.number, *pair.plain);
        return true;
    });
    return result;
}

int takeOutBulletins(Files& files, const Settings& settings, const NewsUpdateOptions& options,
                     const BulletinChoice& choose, const std::function<void(int, const IndexedBulletin&)>& taken) {
    // Declared outside the callback so that the old plain file is still open for tellTaken after
    // the update has replaced it.
    std::unique_ptr<BothSources> both;  // open until the bulletins taken out are told
    std::vector<TakenRun> runs;
    int count = 0;
    try {
        updateNewsFiles(files, settings, options, [&](const NewsWorkFiles& work) {
            both = std::make_unique<BothSources>(files, settings);
            std::vector<Stretch> plainOut, ansiOut;
            LineReader plainLines(both->plain.bytes()), ansiLines(both->ansi.bytes());
            // Pair numbers start at 1, so -1 can never look like the predecessor of the first
            // bulletin, when runs is still empty.
            int lastTaken = -1;
            auto end = readInStep(plainLines, ansiLines, both->names, [&](const BulletinPair& pair) {
                // Thrown during the read, before copyKept has created either working file.
                if (!pair.differences.empty())
                    throw NewsFilesOutOfStep(partingWords(pair.differences.front(), both->names));
                if (!choose.take(pair.number, *pair.plain)) return true;
                ++count;
                addStretch(plainOut, pair.plain->offset, pair.plain->length);
                addStretch(ansiOut, pair.ansi->offset, pair.ansi->length);
                // Consecutive numbers extend the current run: taking 2, 3 and 5 gives one run from
                // 2 and another from 5.
                if (lastTaken == pair.number - 1) runs.back().length += pair.plain->length;
                else runs.push_back({pair.number, pair.plain->offset, pair.plain->length});
                lastTaken = pair.number;
                return true;
            });
            // Comes after the whole read, when the total is known, and before the test for an
            // empty choice, so it is called even if nothing was taken.
            if (choose.counted) choose.counted(end.plainBulletins);
            // An exception is the way out of the callback that keeps updateNewsFiles from carrying
            // on with working files that were never written; the handler below turns it into a
            // count of 0.
            if (count == 0) throw NothingChosen{};
            copyKept(files, both->plain.file(), plainOut, work.plain, work.plainMoves);
            copyKept(files, both->ansi.file(), ansiOut, work.coloured, work.colouredMoves);
        });
    } catch (const NothingChosen&) {
        return 0;
    }
    // Reached only when updateNewsFiles returned normally, so no bulletin is reported for an
    // update that failed.
    if (taken) tellTaken(both->plain.file(), runs, taken);
    return count;
}

}  // namespace dezidu
