// Changing the two news files together: the new content of each is written into a working file,
// and both are then put in place of the news files. Publishing a bulletin is one such update;
// taking bulletins out is another.
#pragma once

#include <chrono>
#include <functional>
#include <optional>
#include <string>

namespace dezidu {

class Files;
struct Settings;

// The working files an update fills: the new plain and the new coloured news file.
struct NewsWorkFiles {
    std::string plain;
    std::string coloured;
};

struct NewsUpdateOptions {
    // The folder of the working files (dezidu.tmp, dezidu.asc, dezidu.ans); "" is the current one.
    std::string workingFolder;
    // How long to wait while another update of the same news files runs; none: as long as it takes.
    std::optional<std::chrono::seconds> waitLimit;
    // Told when the update has to wait for another one.
    std::function<void()> onWaiting;
};

// The working files of an update in `workingFolder`.
NewsWorkFiles workFilesIn(const std::string& workingFolder);

// Checks both news paths, then has `update` write the new content of each news file into the
// working files it is given, and puts both in place. A failure throws PlatformError; the news
// files then hold their whole old content and the working files are gone.
void updateNewsFiles(Files& files, const Settings& settings, const NewsUpdateOptions& options,
                     const std::function<void(const NewsWorkFiles&)>& update);

}  // namespace dezidu
