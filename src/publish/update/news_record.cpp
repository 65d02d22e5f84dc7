#include "publish/update/news_record.hpp"

#include <algorithm>
#include <list>
#include <memory>

#include "platform/files/dos_path.hpp"
#include "platform/files/file_steps.hpp"
#include "platform/files/file_system.hpp"
#include "platform/files/owned_file.hpp"
#include "platform/base/platform_error.hpp"
#include "platform/files/file_trust.hpp"
#include "platform/files/joint_syncs.hpp"
#include "publish/update/news_lock.hpp"
#include "publish/update/news_paths.hpp"

namespace dezidu {

namespace {

constexpr const char* kRecordHeading = "dezidu update 1";
constexpr std::size_t kLongestRecord = 64 * 1024;

std::string recordIn(const std::string& folder) { return joinPath(folder, kUpdateRecordName); }

// A name as the record keeps it: its length, a colon and its bytes, so any byte may be in it.
std::string counted(const std::string& text) { return std::to_string(text.size()) + ":" + text; }

std::string recordText(const PendingUpdate& update) {
    std::string text = std::string(kRecordHeading) + "\n";
    for (const auto& move : update.moves) text += "move " + counted(move.from) + " " + counted(move.to) + "\n";
    for (const auto& spent : update.spent)
        text += "spent " + std::to_string(spent.device) + " " + std::to_string(spent.inode) + " " + counted(spent.path) + "\n";
    for (const auto& copy : update.copies) text += "copy " + counted(copy) + "\n";
    return text + "end\n";
}

// Reads a record's text back; none when it is not whole (a run died while writing it).
class RecordReader {
public:
    explicit RecordReader(std::string text) : text_(std::move(text)) {}

    std::optional<PendingUpdate> read() {
        if (!word(kRecordHeading) || !lineEnd()) return std::nullopt;
        PendingUpdate update;
        for (;;) {
            if (word("end")) return lineEnd() && at_ == text_.size() ? std::optional(update) : std::nullopt;
            if (word("move ")) {
                PendingUpdate::Move move;
                if (!name(move.from) || !word(" ") || !name(move.to) || !lineEnd()) return std::nullopt;
                update.moves.push_back(std::move(move));
            } else if (word("spent ")) {
                PendingUpdate::Spent spent;
                if (!number(spent.device) || !word(" ") || !number(spent.inode) || !word(" ") || !name(spent.path) ||
                    !lineEnd())
                    return std::nullopt;
                update.spent.push_back(std::move(spent));
            } else if (word("copy ")) {
                std::string folder;
                if (!name(folder) || !lineEnd()) return std::nullopt;
                update.copies.push_back(std::move(folder));
            } else {
                return std::nullopt;
            }
        }
    }

private:
    bool word(std::string_view w) {
        if (text_.compare(at_, w.size(), w) != 0) return false;
        at_ += w.size();
        return true;
    }
    bool lineEnd() { return word("\n"); }
    bool number(std::uint64_t& value) {
        std::size_t start = at_;
        value = 0;
        while (at_ < text_.size() && text_[at_] >= '0' && text_[at_] <= '9') value = value * 10 + (text_[at_++] - '0');
        return at_ > start;
    }
    bool name(std::string& value) {
        std::uint64_t length;
        if (!number(length) || !word(":") || length > text_.size() - at_) return false;
        value = text_.substr(at_, length);
        at_ += length;
        return true;
    }

    std::string text_;
    std::size_t at_ = 0;
};

// Whether `path` is there; not being able to tell is a failure, never a "no".
bool exists(FileSystem& fs, const std::string& path) { return linkStatusIfThere(fs, path).has_value(); }

std::optional<std::string> readWhole(FileSystem& fs, const std::string& path) {
    auto file = OwnedFile::openIfThere(fs, path, OpenFor::reading, path);
    if (!file) return std::nullopt;
    std::string text;
    char buffer[4096];
    while (std::size_t n = file->read(buffer, sizeof buffer)) {
        text.append(buffer, n);
        if (text.size() > kLongestRecord) break;
    }
    return text;
}

bool sameFolder(FileSystem& fs, const std::string& a, const std::string& b) {
    FileStatus one, other;
    if (fs.status(a.empty() ? "." : a, one) != 0 || fs.status(b.empty() ? "." : b, other) != 0) return false;
    return one.device == other.device && one.inode == other.inode;
}

// One name in one folder, whatever names the folder goes by.
bool sameEntry(FileSystem& fs, const std::string& a, const std::string& b) {
    return lastPartOf(a) == lastPartOf(b) && sameFolder(fs, folderOf(a), folderOf(b));
}

// What `folder` holds under the record's name, against the record `text`: nothing, a part of it
// (a run died while writing it there), the same record, or something else. Only a file of
// Dezidu's counts as a copy; only one who may write that folder can have put it there.
enum class CopyHeld { none, part, same, other };

CopyHeld copyIn(FileSystem& fs, const std::string& folder, const std::string& text) {
    auto path = recordIn(folder);
    auto found = linkStatusIfReachable(fs, path);
    if (!found) return CopyHeld::none;
    const auto& st = *found;
    if (!st.isRegular || (st.owner != fs.userId() && st.owner != 0)) return CopyHeld::other;
    auto held = readWhole(fs, path);
    if (!held) return CopyHeld::none;
    if (*held == text) return CopyHeld::same;
    return text.compare(0, held->size(), *held) == 0 ? CopyHeld::part : CopyHeld::other;
}

// Throws error 70 unless every move and removal of `update`, read in `folder`, is one that
// Dezidu makes for the news files `allowed` names.
void checkRecord(FileSystem& fs, const std::string& folder, const PendingUpdate& update, const AllowedMoves& allowed) {
    auto path = recordIn(folder);
    auto st = linkStatusOf(fs, path);
    auto refuse = [&](const std::string& why) { throw notActedOn(fs, path, st.owner, why); };
    for (const auto& move : update.moves) {
        bool known = std::any_of(allowed.begin(), allowed.end(), [&](const PendingUpdate::Move& a) {
            return folderOf(move.from) == folderOf(move.to) && sameEntry(fs, move.from, a.from) && sameEntry(fs, move.to, a.to);
        });
        if (!known) refuse("it would put " + move.from + " in place of " + move.to + ", which is not done for the news files of the current settings");
        isOwnFile(fs, move.from);
    }
    for (const auto& spent : update.spent) {
        FileStatus there;
        if (fs.linkStatus(spent.path, there) != 0) continue;  // nothing to delete
        auto where = folderOf(spent.path);
        bool body = sameNameIgnoringCase(lastPartOf(spent.path), kBodyFileName);
        bool working = std::any_of(update.copies.begin(), update.copies.end(),
                                   [&](const std::string& copy) { return sameFolder(fs, copy, where); });
        if (!body || !working) refuse("it would delete " + spent.path + ", which is not the body of its own publication");
    }
}

}  // namespace

std::vector<std::string> targetFoldersOf(const PendingUpdate& update) {
    std::vector<std::string> folders;
    for (const auto& move : update.moves) folders.push_back(folderOf(move.to));
    return folders;
}

namespace {

// True when the record puts a file in place in `folder`.
bool putsInPlaceIn(const PendingUpdate& update, const std::string& folder) {
    return std::any_of(update.moves.begin(), update.moves.end(),
                       [&](const PendingUpdate::Move& move) { return folderOf(move.to) == folder; });
}

// One copy being written: removed again unless all are written.
struct CopyUnderway {
    CopyUnderway(FileSystem& fs, const std::string& path, const std::string& text)
        : file(fs, path, OpenFor::newExclusive, path, "create"), underway(fs, path) {
        file.writeAll(text);
        auto st = file.status();
        written = {path, st.device, st.inode};
    }
    OwnedFile file;
    FileUnderway underway;
    WrittenCopy written;
};

}  // namespace

WrittenCopies writeUpdateRecord(FileSystem& fs, const PendingUpdate& update) {
    auto text = recordText(update);
    std::list<CopyUnderway> copies;
    std::vector<std::string> beside, elsewhere;
    for (const auto& folder : update.copies) (putsInPlaceIn(update, folder) ? beside : elsewhere).push_back(folder);
    std::vector<JointSync> syncs;
    for (const auto& folder : beside) {
        auto& copy = copies.emplace_back(fs, recordIn(folder), text);
        syncs.push_back({copy.file.descriptor(), {}, copy.file.shown()});
    }
    // The record's name, and the names of the new files beside it, must survive a crash.
    addFolderSyncs(syncs, beside);
    syncTogether(fs, syncs);
    for (const auto& folder : elsewhere) copies.emplace_back(fs, recordIn(folder), text);
    WrittenCopies written;
    for (auto& copy : copies) {
        copy.file.close();
        written.push_back(copy.written);
    }
    for (auto& copy : copies) copy.underway.keep();
    return written;
}

std::optional<PendingUpdate> readUpdateRecord(FileSystem& fs, const std::string& folder, const AllowedMoves& allowed) {
    if (!isOwnFile(fs, recordIn(folder))) return std::nullopt;
    auto text = readWhole(fs, recordIn(folder));
    if (!text) return std::nullopt;
    auto update = RecordReader(std::move(*text)).read();
    if (update) checkRecord(fs, folder, *update, allowed);
    return update;
}

namespace {

// The renames, then the folders synced together, so that no file is removed before the news
// files it made way for are in place on disk.
void putInPlace(FileSystem& fs, const PendingUpdate& update, bool whatIsGoneIsDone) {
    // A new file that is gone has been renamed already.
    for (const auto& move : update.moves)
        if (!whatIsGoneIsDone || exists(fs, move.from)) renameOrFail(fs, move.from, move.to, "put in place " + move.to);
    std::vector<JointSync> syncs;
    addFolderSyncs(syncs, targetFoldersOf(update));
    syncTogether(fs, syncs);
}

// Whether `spent` is still the file the record names.
bool stillSpent(FileSystem& fs, const PendingUpdate::Spent& spent) {
    auto found = linkStatusIfThere(fs, spent.path);
    return found && found->isRegular && found->device == spent.device && found->inode == spent.inode;
}

}  // namespace

void finishUpdate(FileSystem& fs, const PendingUpdate& update) {
    auto text = recordText(update);
    putInPlace(fs, update, true);
    for (const auto& spent : update.spent) {
        // Not where another record lies: that folder's body is another publication's.
        if (stillSpent(fs, spent) && copyIn(fs, folderOf(spent.path), text) != CopyHeld::other)
            removeIfThere(fs, spent.path);
    }
    for (const auto& folder : update.copies) {
        auto held = copyIn(fs, folder, text);
        if (held == CopyHeld::same || held == CopyHeld::part) removeIfThere(fs, recordIn(folder));
    }
}

void finishOwnUpdate(FileSystem& fs, const PendingUpdate& update, const WrittenCopies& written) {
    putInPlace(fs, update, false);
    for (const auto& spent : update.spent)
        if (stillSpent(fs, spent)) removeIfThere(fs, spent.path);
    for (const auto& copy : written) {
        auto found = linkStatusIfThere(fs, copy.path);
        if (found && found->device == copy.device && found->inode == copy.inode) removeIfThere(fs, copy.path);
    }
}

void removeOwnLeftover(FileSystem& fs, const std::string& folder, const std::string& name) {
    removeOwnFile(fs, joinPath(folder, name));
}

void finishInterruptedUpdates(FileSystem& fs, NewsLock& lock, NewsFormats formats, const AllowedMoves& allowed) {
    for (bool again = true; again;) {
        again = false;
        auto folders = lock.folders();
        for (const auto& folder : folders) {
            auto update = readUpdateRecord(fs, folder, allowed);
            if (!update) continue;
            std::vector<std::string> missing;
            for (const auto& target : targetFoldersOf(*update))
                if (!lock.holds(target)) missing.push_back(target);
            if (!missing.empty()) {
                lock.extend(missing);
                again = true;
                break;
            }
            finishUpdate(fs, *update);
        }
    }
    // Whatever Dezidu's names still stand for in these folders was left by a run that died
    // before its record was whole: none of it was put in place.
    for (const auto& folder : lock.folders()) {
        for (const auto* format : formats) removeOwnLeftover(fs, folder, format->newFileName());
        removeOwnLeftover(fs, folder, kUpdateRecordName);
    }
}

}  // namespace dezidu
