// Changing the two news files together: the new content of each is written into a working file,
// and both are then put in place of the news files. Publishing a bulletin is one such update;
// taking bulletins out is another.
#pragma once

#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace dezidu {

class Files;
struct Settings;

// The working files an update fills: the new plain and the new coloured news file.
struct NewsWorkFiles {
    std::string plain;
    std::string coloured;
    // Whether each lies on its news file's file system and is renamed into place: then it is
    // worth sending on to the disk while it is built (one that is copied into place is not).
    bool plainMoves = true;
    bool colouredMoves = true;
    // The working file of the options' side file: written by the update when the side file is to
    // change with the news files, left unwritten when it stays as it is.
    std::string side{};
};

struct NewsUpdateOptions {
    // The folder of the working files (dezidu.tmp, dezidu.asc, dezidu.ans); "" is the current one.
    std::string workingFolder;
    // How long to wait while another update of the same news files runs; none: as long as it takes.
    std::optional<std::chrono::seconds> waitLimit;
    // Told when the update has to wait for another one.
    std::function<void()> onWaiting;
    // Files (DOS names) the update uses up, such as a bulletin's body: removed with its last
    // step, once both news files are in place, and left as they are when it fails.
    std::vector<std::string> spentFiles;
    // A file of Dezidu's own (a DOS name; "" for none) that changes with the news files, such as
    // the store of the bulletins' last days: when the update writes NewsWorkFiles::side, the
    // side file is replaced by it in the same step as the news files, under the same lock and
    // the same record. Its folder is locked with theirs from the start, so that the update may
    // read it first.
    std::string sideFile;
    // Told once the update is bound to end with both news files new: the new files and the
    // record of the update are on disk. A failure after this is finished by the next update of
    // those news files, or the next start in the working folder.
    std::function<void()> onCommitted;
};

// The working files of an update in `workingFolder`.
NewsWorkFiles workFilesIn(const std::string& workingFolder);

// Checks both news paths, takes the lock of the news files (see news_lock.hpp), finishes an
// update of them that a killed run left (see news_record.hpp), then has `update` write the new
// content of each news file into the working files it is given, and puts both in place in one
// step: each working file is renamed beside its news file (copied where it lies on another file
// system), given the old file's owner and permissions and synced; then the record is written,
// both are renamed over the news files, and the spent files and the record are removed.
// A failure throws PlatformError; before the commit (see `onCommitted`) the news files then hold
// their whole old content, no news file is left created, and the working files and the new files
// are gone.
void updateNewsFiles(Files& files, const Settings& settings, const NewsUpdateOptions& options,
                     const std::function<void(const NewsWorkFiles&)>& update);

// Finishes an update that a run killed in `workingFolder` left, from the record it left there,
// and removes the working files such a run left.
void finishInterruptedUpdateIn(Files& files, const std::string& workingFolder);

// Finishes an update of the news files of `settings` that a killed run left, unless another
// update of them is running (which finishes it first itself). Paths that are not usable are left
// to the publication, which reports them.
void finishInterruptedUpdatesOf(Files& files, const Settings& settings);

}  // namespace dezidu
