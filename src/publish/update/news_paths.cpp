#include "publish/update/news_paths.hpp"

#include <functional>
#include <map>
#include <optional>
#include <string>

#include "config/settings.hpp"
#include "platform/files/atomic_file.hpp"
#include "platform/files/dos_path.hpp"
#include "platform/files/file_identity.hpp"
#include "platform/files/file_steps.hpp"
#include "platform/files/file_system.hpp"
#include "platform/files/files.hpp"
#include "platform/base/platform_error.hpp"
#include "publish/update/rescue_copy.hpp"

namespace dezidu {

namespace {

// The files of the current folder that Dezidu itself reads or writes.
constexpr const char* kOwnFiles[] = {"dezidu.cfg", "data1.dat", "data2.dat", kExpiryFileName};

bool blank(std::string_view path) { return path.find_first_not_of(' ') == std::string_view::npos; }

[[noreturn]] void refuse(std::string_view newsPath, const std::string& why) {
    throw PlatformError(err::badFileName, "the news file " + std::string(newsPath) + " " + why);
}

bool isRescueCopyName(const std::string& name) {
    std::string lower;
    for (char c : name) lower += (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
    std::string base = kRescueFileName;
    if (lower == base) return true;
    if (lower.rfind(base + ".", 0) != 0 || lower.size() == base.size() + 1) return false;
    return lower.find_first_not_of("0123456789", base.size() + 1) == std::string::npos;
}

// One check of the news paths, which only looks: each name is looked up once, the first time it
// is compared, and Dezidu's own files are compared with every news path by what was found then.
// A check made later (under the lock) is an object of its own and looks again.
class NewsPathCheck {
public:
    NewsPathCheck(Files& files, NewsFormats formats, const std::string& workingFolder)
        : files_(files), fs_(files.fileSystem()), listings_(fs_), formats_(formats), workingFolder_(workingFolder) {}

    void checkNewsPath(std::string_view newsPath);
    void refuseOwnFile(std::string_view newsPath);
    bool same(std::string_view a, std::string_view b) { return sameFile(fs_, identity(a), identity(b)); }

private:
    const FileIdentity& identity(std::string_view name);
    void refuseWorkingFile(std::string_view newsPath, const char* workingFile);
    bool isRescueFolder(const std::string& folder);

    Files& files_;
    FileSystem& fs_;
    FolderListings listings_;
    NewsFormats formats_;
    const std::string& workingFolder_;
    std::map<std::string, FileIdentity, std::less<>> identities_;
    bool homeLooked_ = false;
    std::optional<FileStatus> home_;
};

const FileIdentity& NewsPathCheck::identity(std::string_view name) {
    auto found = identities_.find(name);
    if (found != identities_.end()) return found->second;
    auto identity = identityOf(files_, name, &listings_);
    return identities_.emplace(std::string(name), std::move(identity)).first->second;
}

// The news file must not be one that Dezidu writes or deletes for other ends.
void NewsPathCheck::refuseWorkingFile(std::string_view newsPath, const char* workingFile) {
    if (same(newsPath, joinPath(workingFolder_, workingFile)))
        refuse(newsPath, std::string("is the working file ") + workingFile + ", which publishing overwrites and deletes");
}

// The rescue copies lie in the current folder or in the home folder.
bool NewsPathCheck::isRescueFolder(const std::string& folder) {
    auto name = folder.empty() ? std::string(".") : folder;
    if (same(name, ".")) return true;
    if (fs_.homeDirectory().empty()) return false;
    FileStatus st;
    if (fs_.status(name, st) != 0) return false;
    if (!homeLooked_) {
        homeLooked_ = true;
        FileStatus home;
        if (fs_.status(fs_.homeDirectory(), home) == 0) home_ = home;
    }
    return home_ && st.device == home_->device && st.inode == home_->inode;
}

void NewsPathCheck::refuseOwnFile(std::string_view newsPath) {
    refuseWorkingFile(newsPath, kBodyFileName);
    refuseWorkingFile(newsPath, kSideWorkFileName);
    for (const auto* format : formats_) refuseWorkingFile(newsPath, format->workFileName());
    for (const char* own : kOwnFiles)
        if (same(newsPath, own)) refuse(newsPath, std::string("is Dezidu's own file ") + own);
    const auto& resolved = identity(newsPath).file;
    auto name = lastPartOf(resolved);
    if (isRescueFolder(folderOf(resolved)) && isRescueCopyName(name)) refuse(newsPath, "is a rescue copy of a bulletin");
    if (name.rfind(".dezidu-", 0) == 0) refuse(newsPath, "has a name that Dezidu keeps for its own files beside the news files");
}

void NewsPathCheck::checkNewsPath(std::string_view newsPath) {
    if (blank(newsPath)) throw PlatformError(err::badFileName, "the news file path is empty: set it on the settings form");
    checkFileName(newsPath);
    auto host = hostPathFor(fs_, newsPath, &listings_);
    if (!host.folderExists) throw PlatformError(err::pathNotFound, "the folder of the news file " + std::string(newsPath) + " does not exist");
    refuseOwnFile(newsPath);
    auto file = followLinks(fs_, host.path);
    auto folder = folderOf(file);
    auto shownFolder = folder.empty() ? std::string(".") : folder;
    auto ofNews = " of the news file " + std::string(newsPath);
    if (!statusOf(fs_, shownFolder, "the folder " + shownFolder + ofNews).isDirectory)
        throw PlatformError(err::pathNotFound, "the folder " + shownFolder + ofNews + " is not a folder");
    auto newsFile = "the news file " + std::string(newsPath) + " (" + file + ")";
    auto st = statusIfThere(fs_, file, newsFile);
    // Looked at, never opened: a FIFO would block, a terminal would be read as old news.
    if (st && !st->isRegular)
        refuse(newsPath, st->isDirectory ? "is a folder" : "is not a regular file (a device, a FIFO or a socket)");
    // The new file is made beside the old one and renamed over it: the folder must take both.
    checkMayWrite(fs_, shownFolder, "the folder " + shownFolder + ofNews + " may not be written");
    if (st) checkMayWrite(fs_, file, newsFile + " may not be written");
}

}  // namespace

void checkNewsPaths(Files& files, NewsFormats allFormats, const Settings& settings, const std::string& workingFolder) {
    auto used = formatsInUse(allFormats, settings);
    NewsFormats formats = used;
    // Only looked at, nothing changed: each folder is listed once, each name looked up once.
    NewsPathCheck check(files, formats, workingFolder);
    for (const auto* format : formats) check.checkNewsPath(format->newsPath(settings));
    // An output made from the news is a file of its own: were it a news file, or another
    // output's, one would replace the other.
    for (std::size_t i = 0; i < formats.size(); ++i) {
        if (!formats[i]->madeFrom()) continue;
        const auto& path = formats[i]->newsPath(settings);
        for (std::size_t j = 0; j < formats.size(); ++j)
            if (j != i && check.same(path, formats[j]->newsPath(settings)))
                throw PlatformError(err::badFileName, std::string("the ") + formats[i]->shownName() + " " + path +
                                                          " is the " + formats[j]->shownName() + " file too (" +
                                                          formats[j]->newsPath(settings) + "): give it a file of its own");
    }
}

}  // namespace dezidu
