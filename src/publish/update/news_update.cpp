#include "publish/update/news_update.hpp"

#include <algorithm>
#include <vector>

#include "config/settings.hpp"
#include "platform/files/atomic_file.hpp"
#include "platform/files/dos_path.hpp"
#include "platform/files/file_identity.hpp"
#include "platform/files/file_steps.hpp"
#include "platform/files/file_system.hpp"
#include "platform/files/file_trust.hpp"
#include "platform/files/files.hpp"
#include "platform/files/joint_syncs.hpp"
#include "platform/files/owned_file.hpp"
#include "platform/base/platform_error.hpp"
#include "publish/update/news_lock.hpp"
#include "publish/update/news_paths.hpp"
#include "publish/update/news_record.hpp"

namespace dezidu {

namespace {

constexpr std::size_t kCopyBuffer = 1024 * 1024;
// How often an update starts over when the news paths end at other files than before.
constexpr int kMostAttempts = 5;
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
    // Each path looked up once, then compared with the others.
    FolderListings listings(files.fileSystem());
    std::vector<FileIdentity> identities;
    for (const auto& file : work) identities.push_back(identityOf(files, file.format->newsPath(settings), &listings));
    std::vector<NewsTarget> targets;
    for (std::size_t i = 0; i < work.size(); ++i) {
        // One file named twice ends up with the content of the format listed later; it is
        // written only once.
        bool namedLater = false;
        for (std::size_t later = i + 1; later < work.size() && !namedLater; ++later)
            namedLater = sameFile(files.fileSystem(), identities[i], identities[later]);
        if (namedLater) continue;
        const auto& file = identities[i].file;
        targets.push_back({file, work[i].name, joinPath(folderOf(file), work[i].format->newFileName()), {}});
    }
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

// The side file's target: the file its name ends at, replaced from the side working file under a
// fixed name beside it.
NewsTarget sideTargetOf(Files& files, const std::string& workingFolder) {
    auto file = resolvedFile(files, kExpiryFileName);
    return {file, sideWorkFileIn(workingFolder), joinPath(folderOf(file), kSideNewName), {}};
}

// Every update may finish one that changed the side file too.
AllowedMoves allowedMovesOf(Files& files, const std::vector<NewsTarget>& targets) {
    AllowedMoves allowed;
    for (const auto& target : targets) allowed.push_back({target.beside, target.file});
    auto side = sideTargetOf(files, {});
    allowed.push_back({side.beside, side.file});
    return allowed;
}

// Which file is at a path, its link not followed: none when nothing is there.
struct FileIdentity {
    bool exists = false;
    std::uint64_t device = 0, inode = 0;
    bool operator==(const FileIdentity&) const = default;
};

FileIdentity identityOf(FileSystem& fs, const std::string& path) {
    auto st = linkStatusIfThere(fs, path);
    if (!st) return {};
    return {true, st->device, st->inode};
}

std::vector<FileIdentity> identitiesOf(FileSystem& fs, const std::vector<NewsTarget>& targets) {
    std::vector<FileIdentity> found;
    for (const auto& target : targets) found.push_back(identityOf(fs, target.file));
    return found;
}

bool sameTargets(const std::vector<NewsTarget>& a, const std::vector<NewsTarget>& b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (a[i].file != b[i].file) return false;
    return true;
}

// Removes a working file a killed run left, when it is Dezidu's. A link there is taken away too:
// that removes only the link, never what it names.
void removeLeftWorkFile(FileSystem& fs, const std::string& path) {
    FileStatus st;
    if (fs.linkStatus(path, st) == 0 && st.isSymlink) {
        removeIfThere(fs, path);
        return;
    }
    removeOwnLeftover(fs, folderOf(path), lastPartOf(path));
}

// The new file beside the news file, as messages name it.
std::string besideShown(const NewsTarget& target) { return target.beside + " beside " + target.file; }

// Copies the working file into a new file beside the news file, for a working folder on another
// file system. Gives the new file, open.
OwnedFile copyBeside(FileSystem& fs, const NewsTarget& target) {
    OwnedFile from(fs, target.work, OpenFor::reading, target.work);
    OwnedFile to(fs, target.beside, OpenFor::newExclusive, besideShown(target), "create");
    std::vector<char> buffer(kCopyBuffer);
    std::int64_t copied = 0, sentOn = 0;
    while (std::size_t n = from.read(buffer.data(), buffer.size())) {
        to.writeAll({buffer.data(), n});
        // On to the disk as it is copied, so that the sync before the rename has little left.
        copied += static_cast<std::int64_t>(n);
        if (copied - sentOn >= kWriteBackStep) {
            to.startWriteBack(sentOn, copied - sentOn);
            sentOn = copied;
        }
    }
    return to;
}

// The new content of `target` beside it, open: renamed there from the working file (then told
// to `moved`), or copied where that lies on another file system.
OwnedFile placeBeside(FileSystem& fs, const NewsTarget& target, const std::function<void()>& moved) {
    if (renameOnOneDisk(fs, target.work, target.beside, "move " + target.work + " to " + besideShown(target))) {
        moved();
        return OwnedFile(fs, target.beside, OpenFor::reading, besideShown(target));
    }
    return copyBeside(fs, target);
}

// Puts the new content of `target` beside it, complete and with the old file's owner and
// permissions, ready to be synced and renamed over it. Gives it open.
OwnedFile prepareBeside(FileSystem& fs, const NewsTarget& target, const std::function<void()>& moved) {
    auto file = placeBeside(fs, target, moved);
    file.check(giveAccessOf(fs, file.descriptor(), target.file), "give the old file's owner and permissions to");
    return file;
}

// The new files and their names beside the news files reach the disk together: all of them are
// there before the record that puts them in place is written.
void syncBeside(FileSystem& fs, std::vector<OwnedFile>& beside, const std::vector<NewsTarget>& targets) {
    std::vector<JointSync> syncs;
    for (const auto& file : beside) syncs.push_back({file.descriptor(), {}, file.shown()});
    std::vector<std::string> folders;
    for (const auto& target : targets) folders.push_back(folderOf(target.beside));
    addFolderSyncs(syncs, folders);
    syncTogether(fs, syncs);
    for (auto& file : beside) file.close();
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
        if (auto st = linkStatusIfThere(fs, path)) update.spent.push_back({path, st->device, st->inode});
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
    // The working file at `path` is not there (renamed beside its news file, or never written).
    void gone(const std::string& path) { std::erase(workFiles_, path); }

private:
    FileSystem& fs_;
    const std::vector<NewsTarget>& targets_;
    std::vector<std::string> workFiles_;
    bool committed_ = false;
};

// The host paths of the working files.
std::vector<std::string> hostPathsOf(Files& files, const NewsWorkFiles& work) {
    std::vector<std::string> paths;
    for (const auto& file : work) paths.push_back(files.hostPath(file.name));
    return paths;
}

// The news paths of the settings, named in a message: "a, b or c".
std::string newsPathsNamed(const Settings& settings, const NewsWorkFiles& work) {
    std::string named;
    for (std::size_t i = 0; i < work.size(); ++i)
        named += (i == 0 ? "" : i + 1 == work.size() ? " or " : ", ") + work[i].format->newsPath(settings);
    return named;
}

}  // namespace

std::string sideWorkFileIn(const std::string& workingFolder) { return joinPath(workingFolder, kSideWorkFileName); }

NewsWorkFiles workFilesIn(NewsFormats formats, const std::string& workingFolder) {
    NewsWorkFiles work;
    for (const auto* format : formats) {
        NewsWorkFile file;
        file.format = format;
        file.name = joinPath(workingFolder, format->workFileName());
        work.push_back(std::move(file));
    }
    return work;
}

namespace {

// The news files changed while the new content was built: the update starts over.
struct NewsFilesMoved {};

// Each output made from a news file's new content, from the working file that holds it.
void writeOutputs(Files& files, const Settings& settings, const NewsWorkFiles& work) {
    for (const auto& output : work) {
        const auto* source = output.format->madeFrom();
        if (!source) continue;
        for (const auto& file : work) {
            if (file.format != source) continue;
            NewsWriting writing;
            writing.workFile = output.name;
            writing.sendOnToDisk = output.moves;
            writing.oldNews = output.news;
            writing.oldSource = file.news;
            writing.sourceCopy = file.copyTold;
            output.format->writeFrom(files, settings, file.name, writing);
        }
    }
}

// One attempt under the lock, with the targets worked out under it.
void updateUnderLock(Files& files, const Settings& settings, const NewsUpdateOptions& options, NewsWorkFiles work,
                     std::vector<NewsTarget> targets, const std::function<void(const NewsWorkFiles&)>& update) {
    auto& fs = files.fileSystem();
    auto read = identitiesOf(fs, targets);
    // Working files a killed run left behind: the working folder is this run's alone.
    auto workPaths = hostPathsOf(files, work);
    std::optional<NewsTarget> side;
    if (options.changesSideFile) {
        side = sideTargetOf(files, options.workingFolder);
        workPaths.push_back(files.hostPath(side->workFile));
        // A new side file a run left that died before its record was whole.
        removeOwnLeftover(fs, folderOf(side->beside), kSideNewName);
    }
    for (const auto& path : workPaths) removeLeftWorkFile(fs, path);
    auto replaced = targets;  // the news files, and the side file once it is written
    UpdateLeftovers leftovers(fs, replaced, workPaths);
    auto workFolder = folderOf(workPaths.front());
    for (auto& file : work) {
        file.moves = false;  // a working file no news file takes is not kept
        for (const auto& target : targets) {
            if (target.workFile != file.name) continue;
            file.moves = onOneDisk(fs, workFolder, target.file);
            file.news = target.file;
        }
    }
    // A file named twice is read, for each format, from the file the format listed later writes.
    for (std::size_t i = work.size(); i-- > 0;)
        for (std::size_t later = i + 1; later < work.size() && work[i].news.empty(); ++later)
            if (sameFile(files, work[i].format->newsPath(settings), work[later].format->newsPath(settings)))
                work[i].news = work[later].news;
    std::vector<OldNewsCopy> copies(work.size());
    for (std::size_t i = 0; i < work.size(); ++i) work[i].copyTold = &copies[i];
    NewsWorkFiles newsWork;
    for (const auto& file : work)
        if (!file.format->madeFrom()) newsWork.push_back(file);
    if (options.beforeWriting) options.beforeWriting(newsWork);
    update(newsWork);
    writeOutputs(files, settings, work);

    if (side) {
        auto sideWork = files.hostPath(side->workFile);
        if (linkStatusIfThere(fs, sideWork)) replaced.push_back(*side);
        else leftovers.gone(sideWork);
    }
    for (auto& target : replaced) target.work = files.hostPath(target.workFile);
    std::vector<OwnedFile> beside;
    for (const auto& target : replaced) beside.push_back(prepareBeside(fs, target, [&] { leftovers.gone(target.work); }));
    syncBeside(fs, beside, replaced);
    // What is renamed over is what was read: the paths end where they did, at the same files.
    std::vector<const NewsFormat*> formats;
    for (const auto& file : work) formats.push_back(file.format);
    if (!sameTargets(targetsOf(files, settings, workFilesIn(formats, options.workingFolder)), targets) ||
        identitiesOf(fs, targets) != read)
        throw NewsFilesMoved{};
    auto record = recordOf(files, replaced, options);
    auto written = writeUpdateRecord(fs, record);
    leftovers.committed();
    if (options.onCommitted) options.onCommitted();
    finishOwnUpdate(fs, record, written);
}

bool allHeld(const NewsLock& lock, const std::vector<NewsTarget>& targets) {
    for (const auto& target : targets)
        if (!lock.holds(folderOf(target.file))) return false;
    return true;
}

}  // namespace

void updateNewsFiles(Files& files, NewsFormats allFormats, const Settings& settings, const NewsUpdateOptions& options,
                     const std::function<void(const NewsWorkFiles&)>& update) {
    auto& fs = files.fileSystem();
    auto used = formatsInUse(allFormats, settings);
    NewsFormats formats = used;
    checkNewsPaths(files, formats, settings, options.workingFolder);
    auto work = workFilesIn(formats, options.workingFolder);
    for (int attempt = 1;; ++attempt) {
        auto targets = targetsOf(files, settings, work);
        auto folders = foldersOf(targets);
        if (options.changesSideFile) folders.push_back(folderOf(sideTargetOf(files, options.workingFolder).file));
        NewsLock lock(fs, folders, {options.waitLimit, options.onWaiting, formats.front()->newsPath(settings)});
        finishInterruptedUpdates(fs, lock, formats, allowedMovesOf(files, targets));
        // Worked out again under the lock: what another update did meanwhile, or a link changed
        // meanwhile, may have changed which files the paths end at.
        checkNewsPaths(files, formats, settings, options.workingFolder);
        auto locked = targetsOf(files, settings, work);
        try {
            if (allHeld(lock, locked)) {
                updateUnderLock(files, settings, options, work, locked, update);
                return;
            }
        } catch (const NewsFilesMoved&) {
        }
        if (attempt == kMostAttempts)
            throw PlatformError(err::pathFileAccess, "the news file " + newsPathsNamed(settings, work) +
                                                         " kept changing to other files (links changed) while it was "
                                                         "updated; nothing was changed");
    }
}

void finishInterruptedUpdateIn(Files& files, NewsFormats allFormats, const Settings& settings,
                               const std::string& workingFolder) {
    auto& fs = files.fileSystem();
    auto used = formatsInUse(allFormats, settings);
    NewsFormats formats = used;
    auto folder = absoluteFolder(fs, files, workingFolder);
    auto work = workFilesIn(formats, workingFolder);
    AllowedMoves allowed;
    try {
        allowed = allowedMovesOf(files, targetsOf(files, settings, work));
    } catch (const PlatformError&) {
        // Paths that cannot be worked out allow no move: a record there is refused.
    }
    if (auto update = readUpdateRecord(fs, folder, allowed)) {
        // Whole: so are the copies beside the news files, which come first, and the new files.
        NewsLock lock(fs, targetFoldersOf(*update), {});
        finishUpdate(fs, *update);
        finishInterruptedUpdates(fs, lock, formats, allowed);
    } else {
        // Not whole: the run died while writing the working folder's copy, which comes after those
        // beside the news files; they see the update through.
        removeOwnLeftover(fs, folder, kUpdateRecordName);
    }
    // The working files of a run that died while building them hold a copy of the old news.
    for (const auto& path : hostPathsOf(files, work)) removeLeftWorkFile(fs, path);
    removeLeftWorkFile(fs, files.hostPath(sideWorkFileIn(workingFolder)));
}

void finishInterruptedUpdatesOf(Files& files, NewsFormats allFormats, const Settings& settings) {
    auto used = formatsInUse(allFormats, settings);
    NewsFormats formats = used;
    std::vector<std::string> folders;
    std::vector<NewsTarget> targets;
    for (const auto* format : formats) {
        const auto* path = &format->newsPath(settings);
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
    try {
        targets = targetsOf(files, settings, workFilesIn(formats, {}));
    } catch (const PlatformError&) {
        return;
    }
    LockWaiting waiting;
    waiting.skipWhenBusy = true;
    NewsLock lock(files.fileSystem(), folders, waiting);
    if (lock.acquired()) finishInterruptedUpdates(files.fileSystem(), lock, formats, allowedMovesOf(files, targets));
}

std::unique_ptr<NewsLock> lockForReading(Files& files, NewsFormats formats, const Settings& settings,
                                         std::function<void(std::int64_t holder)> onWaiting) {
    std::vector<std::string> folders;
    for (const auto* format : formats) {
        try {
            auto folder = folderOf(resolvedFile(files, format->newsPath(settings)));
            FileStatus st;
            if (files.fileSystem().status(folder.empty() ? "." : folder, st) == 0 && st.isDirectory) folders.push_back(folder);
        } catch (const PlatformError&) {
            // A path that cannot be worked out is reported by the read.
        }
    }
    LockWaiting waiting;
    waiting.shared = true;
    waiting.onWaiting = std::move(onWaiting);
    return std::make_unique<NewsLock>(files.fileSystem(), folders, std::move(waiting));
}

}  // namespace dezidu
