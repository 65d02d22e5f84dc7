#include "platform/files/host_file.hpp"

#include <cerrno>

#include "platform/files/file_system.hpp"
#include "platform/base/platform_error.hpp"

namespace dezidu {

std::string readHostFile(FileSystem& fs, const std::string& hostPath) {
    int fd = fs.open(hostPath, OpenFor::reading);
    if (fd < 0) throwSystemError(errno, "open " + hostPath);
    std::string bytes;
    char buffer[64 * 1024];
    for (;;) {
        long count = fs.read(fd, buffer, sizeof buffer);
        if (count < 0) {
            if (errno == EINTR) continue;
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

}  // namespace dezidu
