#include "shell/left_working_folders.hpp"

#include <string>
#include <vector>

#include "config/settings.hpp"
#include "platform/base/platform_error.hpp"
#include "platform/files/dos_path.hpp"
#include "platform/files/file_steps.hpp"
#include "platform/files/file_system.hpp"
#include "platform/files/files.hpp"
#include "platform/files/private_folder.hpp"
#include "publish/news_formats.hpp"
#include "publish/update/news_paths.hpp"
#include "publish/update/news_record.hpp"
#include "publish/update/news_update.hpp"
#include "publish/update/rescue_copy.hpp"
#include "shell/news_reading.hpp"
#include "shell/rescue_notice.hpp"

namespace dezidu {

namespace {

void reclaim(Files& files, const Settings& settings, const std::string& folder, std::ostream& err) {
    auto& fs = files.fileSystem();
    try {
        // An update it had committed is seen through; the body it published goes with it.
        finishInterruptedUpdateIn(files, updatedFormats(), settings, folder);
    } catch (const PlatformError&) {
        // Its record names other news files than these settings do, or one is blocked: the copy
        // beside those news files finishes it. The body stays, and is kept below.
    }
    auto body = joinPath(folder, kBodyFileName);
    FileStatus st;
    // A body killed before any of its text was written holds nothing to keep: it goes below.
    if (fs.linkStatus(body, st) == 0 && st.isRegular && st.size > 0) {
        auto kept = keepAsRescueCopy(files, body);
        // Its subject is not kept with it: the command to post it has the sysop fill it in.
        err << "dezidu: "
            << shownName("a bulletin that an earlier post did not publish (it was stopped) is kept in " +
                         keptWithPostCommand(kept, {}))
            << "\n";
    }
    // What else Dezidu made there: copies of the news, and the record's copy.
    std::vector<std::string> made = {kUpdateRecordName, kBodyFileName, kSideWorkFileName};
    for (const auto* format : updatedFormats()) made.push_back(format->workFileName());
    for (const auto& name : made)
        removeIfThere(fs, joinPath(folder, name));
}

}  // namespace

void reclaimLeftWorkingFolders(Files& files, const Settings& settings, std::ostream& err) {
    bool newsFinished = false;
    reclaimLeftFolders({kPostFolderPrefix, kRemoveFolderPrefix, kTrimFolderPrefix, kEditFolderPrefix, kRepairFolderPrefix},
                       [&](const std::string& folder) {
                           // Before the first folder, an update of these news files that a killed
                           // run had committed is finished: a body it published is then gone from
                           // its folder, and not kept as though it were not. (Without a folder
                           // left, the command's own update finishes it.)
                           if (!newsFinished) {
                               newsFinished = true;
                               try {
                                   finishInterruptedUpdatesOf(files, updatedFormats(), settings);
                               } catch (const PlatformError&) {
                                   // What stands in the way is reported by the command's own update.
                               }
                           }
                           try {
                               reclaim(files, settings, folder, err);
                           } catch (const PlatformError& e) {
                               // Left for a later run; this command goes on.
                               err << "dezidu: "
                                   << shownName("a working folder a stopped run left stays: " + failureLine(e)) << "\n";
                           }
                       });
}

}  // namespace dezidu
