/*
 * Looks up the host path once: only a status failure with ENOENT leaves the reader empty, and any
 * other failure goes on to the open.
 */
#include "publish/news_source.hpp"

#include <cerrno>

#include "platform/files/file_system.hpp"
#include "platform/files/files.hpp"

namespace dezidu {

NewsSource::NewsSource(Files& files, const std::string& path) {
    auto host = files.hostPath(path);
    FileStatus st;
    if (files.fileSystem().status(host, st) != 0 && errno == ENOENT) return;
    file_.emplace(files.fileSystem(), host);
}

}  // namespace dezidu
