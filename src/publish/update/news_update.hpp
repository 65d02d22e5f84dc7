// Changing the news files of all formats together: the new content of each is written into a
// working file, and all are then put in place of the news files. Publishing a bulletin is one
// such update; taking bulletins out is another.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "publish/news_format.hpp"

namespace dezidu {

class Files;
class NewsLock;
struct Settings;

// A working file an update fills: the new news file of one format.
struct NewsWorkFile {
    const NewsFormat* format = nullptr;
    std::string name;  // DOS name, in the working folder
    // Whether it lies on its news file's file system and is renamed into place: then it is worth
    // sending on to the disk while it is built (one that is copied into place is not).
    bool moves = true;
    // The news file to read the old news from: the file the format's news path ends at, worked
    // out under the lock (host path). The file that is replaced is the file read.
    std::string news;
    // Where its writer tells how it copied the old news (NewsWriting::copyTold); the outputs made
    // from it are told in turn.
    OldNewsCopy* copyTold = nullptr;
};

// One for each format, in the order of the formats.
using NewsWorkFiles = std::vector<NewsWorkFile>;

struct NewsUpdateOptions {
    // The folder of the working files (dezidu.tmp and each format's); "" is the current one.
    std::string workingFolder;
    // How long to wait while another update of the same news files runs; none: as long as it takes.
    std::optional<std::chrono::seconds> waitLimit;
    // Told when the update has waited a second for another one (see news_lock.hpp).
    std::function<void(std::int64_t holder)> onWaiting;
    // Files (DOS names) the update uses up, such as a bulletin's body: removed with its last
    // step, once all news files are in place, and left as they are when it fails.
    std::vector<std::string> spentFiles;
    // Told once the update is bound to end with all news files new: the new files and the
    // record of the update are on disk. A failure after this is finished by the next update of
    // those news files, or the next start in the working folder.
    std::function<void()> onCommitted;
    // Called under the lock, with an interrupted update finished, right before the new content
    // is written, with the working files of the news files (each naming the file it replaces, as
    // worked out under the lock): it may throw to leave the news files as they are (a post
    // refusing files that are out of step).
    std::function<void(const NewsWorkFiles& work)> beforeWriting;
    // The update may change the side file (kExpiryFileName, in the current folder) with the news
    // files: its folder is locked with theirs from the start, so that `update` may read it, and
    // when `update` writes its new content into the side working file (sideWorkFileIn), that
    // replaces the side file in the same step as the news files, under the same record. Left
    // unwritten, the side file stays as it is.
    bool changesSideFile = false;
};

// The side working file of an update that works in `workingFolder`.
std::string sideWorkFileIn(const std::string& workingFolder);

// The working files of an update of `formats` in `workingFolder`.
// (An update of formats made from others, see NewsFormat::madeFrom, gives `update` only the
// working files of the news files; it writes the others from them itself, and puts all in place.)
NewsWorkFiles workFilesIn(NewsFormats formats, const std::string& workingFolder);

// Checks the news path of each format, takes the lock of the news files (see news_lock.hpp), finishes an
// update of them that a killed run left (see news_record.hpp), works the news paths out again
// under the lock (a link may have changed meanwhile, or another update created a news file under
// another spelling of its name: it then starts over with the right folders), then has `update` write the new
// content of each news file into the working files it is given, and puts all in place in one
// step: each working file is renamed beside its news file (copied where it lies on another file
// system), given the old file's owner and permissions and synced; then the record is written,
// all are renamed over the news files, and the spent files and the record are removed.
// A failure throws PlatformError; before the commit (see `onCommitted`) the news files then hold
// their whole old content, no news file is left created, and the working files and the new files
// are gone. Each news file that is replaced is the file that was read, by device and inode: when
// a link or a file was changed while the new content was built, the update starts over, and
// after a few such changes fails, changing nothing. A record or leftover that is not Dezidu's
// fails with error 70 (see news_record.hpp).
void updateNewsFiles(Files& files, NewsFormats formats, const Settings& settings, const NewsUpdateOptions& options,
                     const std::function<void(const NewsWorkFiles&)>& update);

// Finishes an update of the news files of `settings` that a run killed in `workingFolder` left,
// from the record it left there, and removes the working files of `formats` such a run left.
void finishInterruptedUpdateIn(Files& files, NewsFormats formats, const Settings& settings,
                               const std::string& workingFolder);

// Finishes an update of the news files of `settings` that a killed run left, unless another
// update of them is running (which finishes it first itself). Paths that are not usable are left
// to the publication, which reports them; a record or a leftover that is not Dezidu's throws.
void finishInterruptedUpdatesOf(Files& files, NewsFormats formats, const Settings& settings);

// The lock a reader of the news files of `formats` takes: shared with other readers, exclusive of
// updates, so that what it reads is all old or all new. `onWaiting` is told when it waits for an
// update (see news_lock.hpp). A folder that is not there is not locked: the read reports it.
std::unique_ptr<NewsLock> lockForReading(Files& files, NewsFormats formats, const Settings& settings,
                                         std::function<void(std::int64_t holder)> onWaiting = {});

}  // namespace dezidu
