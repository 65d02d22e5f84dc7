// The record of an update of the news files whose new files are complete and synced and are
// about to be renamed over the news files. It is written (and synced) before the first rename
// and removed after the last, so a run killed in between leaves it behind; whoever next updates
// those news files, or next starts in that working folder, finishes the renames from it. As the
// new files are complete before it exists, finishing always goes forward: all news files end new.
//
// A news folder may be one that other users write. A record, a new file or a leftover under the
// fixed names is acted on only when Dezidu could have written it for these news files: a regular
// file, owned by this user or root (see file_trust.hpp); every move goes from a fixed new name to
// the news file of that format that the current settings name, in the same folder; every removal
// is of a fixed name, or of the body in a folder that holds the same record. Anything else throws
// error 70 and is left as it is, with every file it names.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "publish/news_format.hpp"

namespace dezidu {

class FileSystem;
class NewsLock;

// The fixed short name of the record beside the news files (a news file's own name may be as
// long as the system allows); each format names its new file beside them so too.
constexpr const char* kUpdateRecordName = ".dezidu-publication";
// The new side file of an update (see NewsUpdateOptions::sideFile) beside the file it replaces.
constexpr const char* kSideNewName = ".dezidu-side.new";

struct PendingUpdate {
    struct Move {
        std::string from, to;  // absolute host paths, in one folder
    };
    struct Spent {
        std::string path;  // removed once the news files are in place, if it is still this file
        std::uint64_t device = 0, inode = 0;
    };
    std::vector<Move> moves;
    std::vector<Spent> spent;
    std::vector<std::string> copies;  // the folders that hold a copy of the record
};

// The moves an update of the current news files may make: each fixed new name beside a news file
// to that news file (absolute host paths, links followed).
using AllowedMoves = std::vector<PendingUpdate::Move>;

// A copy of a record that this run wrote: which file it is, so that it is removed only while it
// is that file.
struct WrittenCopy {
    std::string path;
    std::uint64_t device = 0, inode = 0;
};
using WrittenCopies = std::vector<WrittenCopy>;

// Writes the record into each of its folders. The copies beside the files it puts in place reach
// the disk together, with their folders' names; the new files and their names must be on disk
// before (a record on disk is finished forward). A copy in a folder the record puts nothing in
// (the working folder) is written after them and not synced: it is only ever whole once they
// are, and where it is missing after a crash, the copies beside the news files see the update
// through. Throws PlatformError; the copies written are then removed again.
WrittenCopies writeUpdateRecord(FileSystem& fs, const PendingUpdate& update);

// Renames what is still to be renamed, syncs the folders, removes the spent files and then the
// record's copies (each only while it holds this record). Throws PlatformError; the record then
// stays for the next one.
void finishUpdate(FileSystem& fs, const PendingUpdate& update);

// As finishUpdate, for the update this run recorded in `written`, under its lock: every move is
// still to be made, and the copies are removed while they are the files written, without being
// read back.
void finishOwnUpdate(FileSystem& fs, const PendingUpdate& update, const WrittenCopies& written);

// Finishes every update whose record lies in `lock`'s folders (extending the lock to the folders
// a record names), then removes the new files of `formats` and incomplete records that runs which
// died before their record was complete left in those folders. A record or a leftover that is not
// Dezidu's throws error 70 (see above).
void finishInterruptedUpdates(FileSystem& fs, NewsLock& lock, NewsFormats formats, const AllowedMoves& allowed);

// The update recorded in `folder`, when a complete record lies there, checked as above.
std::optional<PendingUpdate> readUpdateRecord(FileSystem& fs, const std::string& folder, const AllowedMoves& allowed);

// Removes what is under `name` in `folder` when it is Dezidu's (else error 70, see above).
void removeOwnLeftover(FileSystem& fs, const std::string& folder, const std::string& name);

// The folder of each move's target.
std::vector<std::string> targetFoldersOf(const PendingUpdate& update);

}  // namespace dezidu
