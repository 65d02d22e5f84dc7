#include "publish/update/news_record.hpp"

#include <algorithm>
#include <cerrno>

#include "platform/files/dos_path.hpp"
#include "platform/files/file_system.hpp"
#include "platform/base/platform_error.hpp"
#include "publish/update/news_lock.hpp"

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
bool exists(FileSystem& fs, const std::string& path) {
    FileStatus st;
    if (fs.linkStatus(path, st) == 0) return true;
    if (errno == ENOENT) return false;
    throwSystemError(errno, "look at " + path);
}

void removeIfThere(FileSystem& fs, const std::string& path) {
    if (fs.remove(path) != 0 && errno != ENOENT) throwSystemError(errno, "delete " + path);
}

void writeCopy(FileSystem& fs, const std::string& folder, const std::string& text) {
    auto path = recordIn(folder);
    int fd = fs.open(path, OpenFor::newExclusive);
    if (fd < 0) throwSystemError(errno, "create " + path);
    auto fail = [&](const char* step) {
        int e = errno;
        fs.close(fd);
        fs.remove(path);
        throwSystemError(e, step + (" " + path));
    };
    for (std::size_t done = 0; done < text.size();) {
        long n = fs.write(fd, text.data() + done, text.size() - done);
        if (n < 0) fail("write");
        if (n == 0) {
            errno = ENOSPC;
            fail("write");
        }
        done += static_cast<std::size_t>(n);
    }
    if (fs.sync(fd) != 0) fail("write to disk");
    if (fs.close(fd) != 0) {
        int e = errno;
        fs.remove(path);
        throwSystemError(e, "close " + path);
    }
    // The record's name, and the names of the new files beside it, must survive a crash.
    if (fs.syncDirectory(folder) != 0) {
        int e = errno;
        fs.remove(path);
        throwSystemError(e, "write to disk the folder " + folder);
    }
}

std::optional<std::string> readWhole(FileSystem& fs, const std::string& path) {
    int fd = fs.open(path, OpenFor::reading);
    if (fd < 0) {
        if (errno == ENOENT) return std::nullopt;
        throwSystemError(errno, "open " + path);
    }
    std::string text;
    char buffer[4096];
    for (;;) {
        long n = fs.read(fd, buffer, sizeof buffer);
        if (n < 0) {
            int e = errno;
            fs.close(fd);
            throwSystemError(e, "read " + path);
        }
        if (n == 0) break;
        text.append(buffer, static_cast<std::size_t>(n));
        if (text.size() > kLongestRecord) break;
    }
    fs.close(fd);
    return text;
}

}  // namespace

std::vector<std::string> targetFoldersOf(const PendingUpdate& update) {
    std::vector<std::string> folders;
    for (const auto& move : update.moves) folders.push_back(folderOf(move.to));
    return folders;
}

void writeUpdateRecord(FileSystem& fs, const PendingUpdate& update) {
    auto text = recordText(update);
    std::vector<std::string> written;
    try {
        for (const auto& folder : update.copies) {
            writeCopy(fs, folder, text);
            written.push_back(folder);
        }
    } catch (const PlatformError&) {
        for (const auto& folder : written) fs.remove(recordIn(folder));
        throw;
    }
}

std::optional<PendingUpdate> readUpdateRecord(FileSystem& fs, const std::string& folder) {
    auto text = readWhole(fs, recordIn(folder));
    if (!text) return std::nullopt;
    return RecordReader(std::move(*text)).read();
}

void finishUpdate(FileSystem& fs, const PendingUpdate& update) {
    // A new file that is gone has been renamed already.
    for (const auto& move : update.moves)
        if (exists(fs, move.from) && fs.rename(move.from, move.to) != 0) throwSystemError(errno, "put in place " + move.to);
    // Each folder once, however many of the news files lie in it.
    std::vector<std::string> synced;
    for (const auto& folder : targetFoldersOf(update)) {
        if (std::find(synced.begin(), synced.end(), folder) != synced.end()) continue;
        if (fs.syncDirectory(folder) != 0) throwSystemError(errno, "write to disk the folder " + folder);
        synced.push_back(folder);
    }
    for (const auto& spent : update.spent) {
        FileStatus st;
        if (fs.linkStatus(spent.path, st) != 0) {
            if (errno == ENOENT) continue;
            throwSystemError(errno, "look at " + spent.path);
        }
        if (st.device == spent.device && st.inode == spent.inode) removeIfThere(fs, spent.path);
    }
    for (const auto& folder : update.copies) removeIfThere(fs, recordIn(folder));
}

void finishInterruptedUpdates(FileSystem& fs, NewsLock& lock) {
    for (bool again = true; again;) {
        again = false;
        auto folders = lock.folders();
        for (const auto& folder : folders) {
            auto update = readUpdateRecord(fs, folder);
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
    for (const auto& folder : lock.folders())
        for (const char* name : {kPlainNewName, kColouredNewName, kSideNewName, kUpdateRecordName})
            removeIfThere(fs, joinPath(folder, name));
}

}  // namespace dezidu
