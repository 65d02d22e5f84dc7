/*
 * Compares each news path with the three working files and throws a PlatformError at the first
 * match, so returning normally means no clash was found.
 */
#include "publish/news_paths.hpp"

#include <string>

#include "config/settings.hpp"
#include "platform/files/dos_path.hpp"
#include "platform/files/file_identity.hpp"
#include "platform/files/platform_error.hpp"

namespace dezidu {

void refuseWorkingFileAsNewsPath(Files& files, std::string_view newsPath, const std::string& workingFolder) {
    // A path of nothing but spaces counts as empty too.
    if (newsPath.find_first_not_of(' ') == std::string_view::npos) return;
    for (const char* workingFile : {kBodyFileName, kAsciiWorkFileName, kAnsiWorkFileName}) {
        if (sameFile(files, newsPath, joinPath(workingFolder, workingFile)))
            throw PlatformError(err::badFileName, "the news file " + std::string(newsPath) + " is the working file " +
                                                      workingFile + ", which publishing overwrites and deletes");
    }
}

void checkNewsPaths(Files& files, const Settings& settings, const std::string& workingFolder) {
    // The plain path is checked first, so when both paths clash the error names that one.
    refuseWorkingFileAsNewsPath(files, settings.asciiPath, workingFolder);
    refuseWorkingFileAsNewsPath(files, settings.ansiPath, workingFolder);
}

}  // namespace dezidu
