#include "publish/readers/news_source.hpp"

#include "platform/base/platform_error.hpp"
#include "platform/files/file_steps.hpp"
#include "platform/files/file_system.hpp"

namespace dezidu {

std::unique_ptr<FileReader> openNewsFile(FileSystem& fs, const std::string& hostPath, const std::string& shown) {
    FileStatus st;
    if (fs.status(hostPath, st) == 0 && !st.isRegular)
        throw PlatformError(err::badFileName, "the news file " + shown + (st.isDirectory ? " is a folder"
                                                                        : " is not a regular file (a device, a FIFO or a socket)"));
    // Opened without waiting, so that one put in its place meanwhile cannot hold the read either.
    return std::make_unique<FileReader>(fs, hostPath, OpenFor::readingAtOnce);
}

NewsSource::NewsSource(FileSystem& fs, const std::string& hostPath, const std::string& shown) {
    if (nothingAt(fs, hostPath)) return;
    file_ = openNewsFile(fs, hostPath, shown);
}

}  // namespace dezidu
