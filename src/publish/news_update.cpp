#include "publish/news_update.hpp"

#include "config/settings.hpp"
#include "platform/files/dos_path.hpp"
#include "platform/files/file_identity.hpp"
#include "platform/files/files.hpp"
#include "publish/news_paths.hpp"

namespace dezidu {

namespace {

// Replaces `newsPath` in one step with `workFile`, byte for byte: a divider may be any key, so the
// built lines can hold an end-of-file mark or a lone CR, which a copy by lines would cut or split.
void replaceWith(Files& files, const std::string& newsPath, const std::string& workFile) {
    int from = files.open(workFile, FileMode::input);
    int to = files.open(newsPath, FileMode::replace);
    files.copyBytes(from, to);
    files.close(from);
    files.close(to);
}

// Puts the built files in place: each news file is replaced in one step by its working file (so it
// always holds its whole old or its whole new content), and the working files are deleted. When
// both paths name one file, it gets the coloured content.
void putInPlace(Files& files, const Settings& settings, const NewsWorkFiles& work) {
    // One file named twice ends up with the coloured content; it is written only once.
    if (!sameFile(files, settings.asciiPath, settings.ansiPath)) replaceWith(files, settings.asciiPath, work.plain);
    replaceWith(files, settings.ansiPath, work.coloured);
    files.kill(work.plain);
    files.kill(work.coloured);
}

}  // namespace

NewsWorkFiles workFilesIn(const std::string& workingFolder) {
    return {joinPath(workingFolder, kAsciiWorkFileName), joinPath(workingFolder, kAnsiWorkFileName)};
}

void updateNewsFiles(Files& files, const Settings& settings, const NewsUpdateOptions& options,
                     const std::function<void(const NewsWorkFiles&)>& update) {
    checkNewsPaths(files, settings, options.workingFolder);
    auto work = workFilesIn(options.workingFolder);
    update(work);
    putInPlace(files, settings, work);
}

}  // namespace dezidu
