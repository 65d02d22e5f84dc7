#include "publish/news_paths.hpp"

#include <string>

#include "config/settings.hpp"
#include "platform/files/file_identity.hpp"
#include "platform/files/platform_error.hpp"

namespace dezidu {

void refuseWorkingFileAsNewsPath(Files& files, std::string_view newsPath) {
    if (newsPath.find_first_not_of(' ') == std::string_view::npos) return;
    for (const char* workingFile : {kBodyFileName, kAsciiWorkFileName, kAnsiWorkFileName}) {
        if (sameFile(files, newsPath, workingFile))
            throw PlatformError(err::badFileName, "the news file " + std::string(newsPath) + " is the working file " +
                                                      workingFile + ", which publishing overwrites and deletes");
    }
}

void checkNewsPaths(Files& files, const Settings& settings) {
    refuseWorkingFileAsNewsPath(files, settings.asciiPath);
    refuseWorkingFileAsNewsPath(files, settings.ansiPath);
}

}  // namespace dezidu
