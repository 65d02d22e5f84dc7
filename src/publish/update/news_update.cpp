#include "publish/update/news_update.hpp"

#include <cerrno>
#include <optional>
#include <vector>

#include "config/settings.hpp"
#include "platform/files/atomic_file.hpp"
#include "platform/files/dos_path.hpp"
#include "platform/files/file_identity.hpp"
#include "platform/files/file_system.hpp"
#include "platform/files/files.hpp"
#include "platform/base/platform_error.hpp"
#include "publish/update/news_lock.hpp"
#include "publish/update/news_paths.hpp"
#include "publish/update/news_record.hpp"

namespace dezidu {

namespace {

constexpr std::size_t kCopyBuffer = 1024 * 1024;
// How much of the copy beside a news file may wait in memory before it is sent on to the disk.
constexpr std::int64_t kWriteBackStep = 8 * 1024 * 1024;

// One news file to replace: the file its path ends at, the working file that holds its new
// content, and the name of that content beside it.
struct NewsTarget {
    std::string file;  // absolute host path, links followed
    std::string workFile;  // the working file's DOS name
    std::string beside;
    std::string work;  // host path of the working file, once it is made
};

std::vector<NewsTarget> targetsOf(Files& files, const Settings& settings, const NewsWorkFiles& work) {
    std::vector<NewsTarget> targets;
    auto add = [&](const std::string& newsPath, const std::string& workFile, const char* newName) {
        auto file = resolvedFile(files, newsPath);
        targets.push_back({file, workFile, joinPath(folderOf(file), newName), {}});
    };
    // One file named twice ends up with the coloured content; it is written only once.
    if (!sameFile(files, settings.asciiPath, settings.ansiPath)) add(settings.asciiPath, work.plain, kPlainNewName);
    add(settings.ansiPath, work.coloured, kColouredNewName);
    return targets;
}

// False when the working folder and the news file's folder lie on different file systems (a
// folder that cannot be looked at counts as the same: the rename then tells).
bool onOneDisk(FileSystem& fs, const std::string& workFolder, const std::string& newsFile) {
    FileStatus work, news;
    auto folder = folderOf(newsFile);
    if (fs.status(workFolder.empty() ? "." : workFolder, work) != 0) return true;
    if (fs.status(folder.empty() ? "." : folder, news) != 0) return true;
    return work.device == news.device;
}

std::vector<std::string> foldersOf(const std::vector<NewsTarget>& targets) {
    std::vector<std::string> folders;
    for (const auto& target : targets) folders.push_back(folderOf(target.file));
    return folders;
}

void removeIfThere(FileSystem& fs, const std::string& path) {
    if (fs.remove(path) != 0 && errno != ENOENT) throwSystemError(errno, "delete " + path);
}

// Copies the working file into a new file beside the news file, for a working folder on another
// file system. Gives the new file's descriptor.
int copyBeside(FileSystem& fs, const NewsTarget& target) {
    int from = fs.open(target.work, OpenFor::reading);
    if (from < 0) throwSystemError(errno, "open " + target.work);
    int to = fs.open(target.beside, OpenFor::newExclusive);
    if (to < 0) {
        int e = errno;
        fs.close(from);
        throwSystemError(e, "create " + target.beside + " beside " + target.file);
    }
    auto fail = [&](int e, const std::string& what) {
        fs.close(from);
        fs.close(to);
        throwSystemError(e, what);
    };
    std::vector<char> buffer(kCopyBuffer);
    std::int64_t copied = 0, sentOn = 0;
    for (;;) {
        long n = fs.read(from, buffer.data(), buffer.size());
        if (n < 0) fail(errno, "read " + target.work);
        if (n == 0) break;
        for (long done = 0; done < n;) {
            long written = fs.write(to, buffer.data() + done, static_cast<std::size_t>(n - done));
            if (written < 0) fail(errno, "write " + target.beside + " beside " + target.file);
            if (written == 0) fail(ENOSPC, "write " + target.beside + " beside " + target.file);
            done += written;
        }
        // On to the disk as it is copied, so that the sync before the rename has little left.
        copied += n;
        if (copied - sentOn >= kWriteBackStep) {
            if (fs.startWriteBack(to, sentOn, copied - sentOn) != 0) fail(errno, "write " + target.beside + " beside " + target.file);
            sentOn = copied;
        }
    }
    fs.close(from);
    return to;
}

// Puts the new content of `target` beside it, complete, on disk, and with the old file's owner
// and permissions, ready to be renamed over it.
void prepareBeside(FileSystem& fs, const NewsTarget& target) {
    int fd;
    if (fs.rename(target.work, target.beside) == 0) {
        fd = fs.open(target.beside, OpenFor::reading);
        if (fd < 0) throwSystemError(errno, "open " + target.beside + " beside " + target.file);
    } else if (errno == EXDEV) {
        fd = copyBeside(fs, target);
    } else {
        throwSystemError(errno, "move " + target.work + " to " + target.beside + " beside " + target.file);
    }
    auto fail = [&](const char* step) {
        int e = errno;
        fs.close(fd);
        throwSystemError(e, step + (" " + target.beside + " beside " + target.file));
    };
    if (giveAccessOf(fs, fd, target.file) != 0) fail("give the old file's owner and permissions to");
    if (fs.sync(fd) != 0) fail("write to disk");
    if (fs.close(fd) != 0) throwSystemError(errno, "close " + target.beside + " beside " + target.file);
}

std::string absoluteFolder(FileSystem& fs, Files& files, const std::string& workingFolder) {
    auto path = folderOf(files.hostPath(joinPath(workingFolder, kBodyFileName)));
    if (!path.empty() && path[0] == '/') return path;
    return path.empty() ? fs.currentDirectory() : joinPath(fs.currentDirectory(), path);
}

PendingUpdate recordOf(Files& files, const std::vector<NewsTarget>& targets, const NewsUpdateOptions& options) {
    auto& fs = files.fileSystem();
    PendingUpdate update;
    std::vector<std::string> folders = foldersOf(targets);
    folders.push_back(absoluteFolder(fs, files, options.workingFolder));
    for (const auto& target : targets) update.moves.push_back({target.beside, target.file});
    for (const auto& spent : options.spentFiles) {
        auto path = resolvedFile(files, spent);
        FileStatus st;
        if (fs.linkStatus(path, st) == 0) {
            update.spent.push_back({path, st.device, st.inode});
        } else if (errno != ENOENT) {
            throwSystemError(errno, "look at " + path);
        }
    }
    // One copy in each folder, however many names it goes by.
    for (const auto& folder : folders) {
        bool named = false;
        for (const auto& copy : update.copies) named |= sameFile(files, copy, folder);
        if (!named) update.copies.push_back(folder);
    }
    return update;
}

// What an update that has not been committed leaves: nothing of its own. Removes the working
// files and the new files beside the news files unless the update got that far.
class UpdateLeftovers {
public:
    UpdateLeftovers(FileSystem& fs, const std::vector<NewsTarget>& targets, std::vector<std::string> workFiles)
        : fs_(fs), targets_(targets), workFiles_(std::move(workFiles)) {}
    ~UpdateLeftovers() {
        for (const auto& work : workFiles_) fs_.remove(work);
        if (committed_) return;
        for (const auto& target : targets_) fs_.remove(target.beside);
    }
    void committed() { committed_ = true; }

private:
    FileSystem& fs_;
    const std::vector<NewsTarget>& targets_;
    std::vector<std::string> workFiles_;
    bool committed_ = false;
};

// The side file's target, when the options name one: the file its name ends at, replaced from
// the side working file under a fixed name beside it.
std::optional<NewsTarget> sideTargetOf(Files& files, const NewsUpdateOptions& options, const NewsWorkFiles& work) {
    if (options.sideFile.empty()) return std::nullopt;
    auto file = resolvedFile(files, options.sideFile);
    return NewsTarget{file, work.side, joinPath(folderOf(file), kSideNewName), {}};
}

}  // namespace

NewsWorkFiles workFilesIn(const std::string& workingFolder) {
    NewsWorkFiles work{joinPath(workingFolder, kAsciiWorkFileName), joinPath(workingFolder, kAnsiWorkFileName)};
    work.side = joinPath(workingFolder, kSideWorkFileName);
    return work;
}

void updateNewsFiles(Files& files, const Settings& settings, const NewsUpdateOptions& options,
                     const std::function<void(const NewsWorkFiles&)>& update) {
    auto& fs = files.fileSystem();
    checkNewsPaths(files, settings, options.workingFolder);
    auto work = workFilesIn(options.workingFolder);
    auto targets = targetsOf(files, settings, work);
    auto side = sideTargetOf(files, options, work);
    auto lockedFolders = foldersOf(targets);
    if (side) lockedFolders.push_back(folderOf(side->file));
    NewsLock lock(fs, lockedFolders, {options.waitLimit, options.onWaiting, settings.asciiPath});
    finishInterruptedUpdates(fs, lock);
    // What another update did before this one got the lock may have changed the news files.
    checkNewsPaths(files, settings, options.workingFolder);

    // Working files a killed run left behind: the working folder is this run's alone.
    std::vector<std::string> workFiles = {files.hostPath(work.plain), files.hostPath(work.coloured),
                                          files.hostPath(work.side)};
    for (const auto& file : workFiles) removeIfThere(fs, file);
    UpdateLeftovers leftovers(fs, targets, workFiles);
    auto workFolder = folderOf(files.hostPath(work.plain));
    work.plainMoves = work.colouredMoves = false;  // a working file no news file takes is not kept
    for (const auto& target : targets)
        (target.workFile == work.plain ? work.plainMoves : work.colouredMoves) = onOneDisk(fs, workFolder, target.file);
    update(work);

    if (side) {
        FileStatus written;
        if (fs.linkStatus(files.hostPath(work.side), written) == 0) targets.push_back(*side);
        else if (errno != ENOENT) throwSystemError(errno, "look at " + files.hostPath(work.side));
    }
    for (auto& target : targets) target.work = files.hostPath(target.workFile);
    for (const auto& target : targets) prepareBeside(fs, target);
    auto record = recordOf(files, targets, options);
    writeUpdateRecord(fs, record);
    leftovers.committed();
    if (options.onCommitted) options.onCommitted();
    finishUpdate(fs, record);
}

void finishInterruptedUpdateIn(Files& files, const std::string& workingFolder) {
    auto& fs = files.fileSystem();
    auto folder = absoluteFolder(fs, files, workingFolder);
    if (auto update = readUpdateRecord(fs, folder)) {
        // Whole: so are the copies beside the news files, which come first, and the new files.
        NewsLock lock(fs, targetFoldersOf(*update), {});
        finishUpdate(fs, *update);
        finishInterruptedUpdates(fs, lock);
    } else {
        // Not whole: the run died while writing the working folder's copy, which comes after those
        // beside the news files; they see the update through.
        removeIfThere(fs, joinPath(folder, kUpdateRecordName));
    }
    // The working files of a run that died while building them hold a copy of the old news.
    auto work = workFilesIn(workingFolder);
    removeIfThere(fs, files.hostPath(work.plain));
    removeIfThere(fs, files.hostPath(work.coloured));
    removeIfThere(fs, files.hostPath(work.side));
}

void finishInterruptedUpdatesOf(Files& files, const Settings& settings) {
    std::vector<std::string> folders;
    for (const auto* path : {&settings.asciiPath, &settings.ansiPath}) {
        if (path->find_first_not_of(' ') == std::string::npos) return;
        try {
            auto file = resolvedFile(files, *path);
            FileStatus st;
            if (files.fileSystem().status(folderOf(file).empty() ? "." : folderOf(file), st) != 0 || !st.isDirectory) return;
            folders.push_back(folderOf(file));
        } catch (const PlatformError&) {
            return;  // a path that cannot be resolved is reported when a bulletin is written
        }
    }
    LockWaiting waiting;
    waiting.skipWhenBusy = true;
    NewsLock lock(files.fileSystem(), folders, waiting);
    if (lock.acquired()) finishInterruptedUpdates(files.fileSystem(), lock);
}

}  // namespace dezidu
