#include "publish/update/news_paths.hpp"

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

// The news file must not be one that Dezidu writes or deletes for other ends.
void refuseWorkingFile(Files& files, FolderListings& listings, std::string_view newsPath, const std::string& workingFolder,
                       const char* workingFile) {
    if (sameFile(files, newsPath, joinPath(workingFolder, workingFile), &listings))
        refuse(newsPath, std::string("is the working file ") + workingFile + ", which publishing overwrites and deletes");
}

void refuseOwnFile(Files& files, FolderListings& listings, NewsFormats formats, std::string_view newsPath,
                   const std::string& workingFolder) {
    refuseWorkingFile(files, listings, newsPath, workingFolder, kBodyFileName);
    refuseWorkingFile(files, listings, newsPath, workingFolder, kSideWorkFileName);
    for (const auto* format : formats) refuseWorkingFile(files, listings, newsPath, workingFolder, format->workFileName());
    for (const char* own : kOwnFiles)
        if (sameFile(files, newsPath, own, &listings)) refuse(newsPath, std::string("is Dezidu's own file ") + own);
    auto resolved = resolvedFile(files, newsPath, &listings);
    auto name = lastPartOf(resolved);
    auto folder = folderOf(resolved);
    auto& fs = files.fileSystem();
    bool rescueFolder = sameFile(files, folder.empty() ? "." : folder, ".", &listings);
    if (!rescueFolder && !fs.homeDirectory().empty()) {
        FileStatus a, b;
        rescueFolder = fs.status(folder.empty() ? "." : folder, a) == 0 && fs.status(fs.homeDirectory(), b) == 0 &&
                       a.device == b.device && a.inode == b.inode;
    }
    if (rescueFolder && isRescueCopyName(name)) refuse(newsPath, "is a rescue copy of a bulletin");
    if (name.rfind(".dezidu-", 0) == 0) refuse(newsPath, "has a name that Dezidu keeps for its own files beside the news files");
}

void checkNewsPath(Files& files, FolderListings& listings, NewsFormats formats, std::string_view newsPath,
                   const std::string& workingFolder) {
    if (blank(newsPath)) throw PlatformError(err::badFileName, "the news file path is empty: set it on the settings form");
    checkFileName(newsPath);
    auto& fs = files.fileSystem();
    auto host = hostPathFor(fs, newsPath, &listings);
    if (!host.folderExists) throw PlatformError(err::pathNotFound, "the folder of the news file " + std::string(newsPath) + " does not exist");
    refuseOwnFile(files, listings, formats, newsPath, workingFolder);
    auto file = followLinks(fs, host.path);
    auto folder = folderOf(file);
    auto shownFolder = folder.empty() ? std::string(".") : folder;
    auto ofNews = " of the news file " + std::string(newsPath);
    if (!statusOf(fs, shownFolder, "the folder " + shownFolder + ofNews).isDirectory)
        throw PlatformError(err::pathNotFound, "the folder " + shownFolder + ofNews + " is not a folder");
    auto newsFile = "the news file " + std::string(newsPath) + " (" + file + ")";
    auto st = statusIfThere(fs, file, newsFile);
    // Looked at, never opened: a FIFO would block, a terminal would be read as old news.
    if (st && !st->isRegular)
        refuse(newsPath, st->isDirectory ? "is a folder" : "is not a regular file (a device, a FIFO or a socket)");
    // The new file is made beside the old one and renamed over it: the folder must take both.
    checkMayWrite(fs, shownFolder, "the folder " + shownFolder + ofNews + " may not be written");
    if (st) checkMayWrite(fs, file, newsFile + " may not be written");
}

}  // namespace

void refuseWorkingFileAsNewsPath(Files& files, NewsFormats formats, std::string_view newsPath,
                                 const std::string& workingFolder) {
    if (blank(newsPath)) return;
    FolderListings listings(files.fileSystem());
    refuseOwnFile(files, listings, formats, newsPath, workingFolder);
}

void checkNewsPaths(Files& files, NewsFormats allFormats, const Settings& settings, const std::string& workingFolder) {
    auto used = formatsInUse(allFormats, settings);
    NewsFormats formats = used;
    // Only looked at, nothing changed: each folder is listed once.
    FolderListings listings(files.fileSystem());
    for (const auto* format : formats) checkNewsPath(files, listings, formats, format->newsPath(settings), workingFolder);
    // An output made from the news is a file of its own: were it a news file, or another
    // output's, one would replace the other.
    for (std::size_t i = 0; i < formats.size(); ++i) {
        if (!formats[i]->madeFrom()) continue;
        const auto& path = formats[i]->newsPath(settings);
        for (std::size_t j = 0; j < formats.size(); ++j)
            if (j != i && sameFile(files, path, formats[j]->newsPath(settings), &listings))
                throw PlatformError(err::badFileName, std::string("the ") + formats[i]->shownName() + " " + path +
                                                          " is the " + formats[j]->shownName() + " file too (" +
                                                          formats[j]->newsPath(settings) + "): give it a file of its own");
    }
}

}  // namespace dezidu
