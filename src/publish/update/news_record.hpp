// The record of an update of the news files whose new files are complete and synced and are
// about to be renamed over the news files. It is written (and synced) before the first rename
// and removed after the last, so a run killed in between leaves it behind; whoever next updates
// those news files, or next starts in that working folder, finishes the renames from it. As the
// new files are complete before it exists, finishing always goes forward: both news files end new.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace dezidu {

class FileSystem;
class NewsLock;

// Fixed short names beside the news files (a news file's own name may be as long as the system
// allows): the new plain and coloured files before they are renamed into place, and the record.
constexpr const char* kPlainNewName = ".dezidu-plain.new";
constexpr const char* kColouredNewName = ".dezidu-ansi.new";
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

// Writes the record into each of its folders, each copy synced with its folder. Throws
// PlatformError; copies already written are then removed again.
void writeUpdateRecord(FileSystem& fs, const PendingUpdate& update);

// Renames what is still to be renamed, syncs the folders, removes the spent files and then the
// record's copies. Throws PlatformError; the record then stays for the next one.
void finishUpdate(FileSystem& fs, const PendingUpdate& update);

// Finishes every update whose record lies in `lock`'s folders (extending the lock to the folders
// a record names), then removes the new files and incomplete records that runs which died before
// their record was complete left in those folders.
void finishInterruptedUpdates(FileSystem& fs, NewsLock& lock);

// The update recorded in `folder`, when a complete record lies there.
std::optional<PendingUpdate> readUpdateRecord(FileSystem& fs, const std::string& folder);

// The folder of each move's target.
std::vector<std::string> targetFoldersOf(const PendingUpdate& update);

}  // namespace dezidu
