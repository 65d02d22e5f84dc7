/*
 * Both readers open a path, gather its bytes through a 64 KiB buffer until a read gives 0, and
 * close the descriptor. The one for regular files looks at the path's status first and opens in
 * another way.
 */
#include "platform/files/host_file.hpp"

#include <cerrno>

#include "platform/files/file_system.hpp"
#include "platform/base/platform_error.hpp"

namespace dezidu {

namespace {

std::string readAll(FileSystem& fs, const std::string& hostPath, OpenFor how) {
    int fd = fs.open(hostPath, how);
    if (fd < 0) throwSystemError(errno, "open " + hostPath);
    std::string bytes;
    char buffer[64 * 1024];
    for (;;) {
        long count = fs.read(fd, buffer, sizeof buffer);
        if (count < 0) {
            if (errno == EINTR) continue;
            // Kept before the close, which may set errno itself.
            int e = errno;
            fs.close(fd);
            throwSystemError(e, "read " + hostPath);
        }
        if (count == 0) break;
        bytes.append(buffer, static_cast<std::size_t>(count));
    }
    if (fs.close(fd) != 0) throwSystemError(errno, "close " + hostPath);
    return bytes;
}

}  // namespace

std::string readHostFile(FileSystem& fs, const std::string& hostPath) { return readAll(fs, hostPath, OpenFor::reading); }

std::string readRegularHostFile(FileSystem& fs, const std::string& hostPath, const std::string& shown) {
    FileStatus st;
    // A status call that fails is not reported here: for a missing file the open below fails in
    // turn, and its error names the host path, not `shown`.
    if (fs.status(hostPath, st) == 0 && !st.isRegular)
        throw PlatformError(err::badFileName, "the news file " + shown + (st.isDirectory ? " is a folder"
                                                                        : " is not a regular file (a device, a FIFO or a socket)"));
    // Opened without waiting, so that one put in its place meanwhile cannot hold the read either.
    return readAll(fs, hostPath, OpenFor::readingAtOnce);
}

}  // namespace dezidu
