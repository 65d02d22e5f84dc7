#include "publish/rescue_copy.hpp"

#include <cerrno>

#include "platform/files/file_system.hpp"
#include "platform/machine/platform.hpp"
#include "platform/files/platform_error.hpp"

namespace dezidu {

namespace {

constexpr int kMostRescueCopies = 1000;

std::string rescueName(int attempt) {
    std::string name = kRescueFileName;
    if (attempt > 0) name.append(".").append(std::to_string(attempt));
    return name;
}

// Writes all of `text` to `fd`, makes it reach the disk and closes it; errno on failure.
int writeWhole(FileSystem& fs, int fd, std::string_view text) {
    std::size_t done = 0;
    while (done < text.size()) {
        long n = fs.write(fd, text.data() + done, text.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return n == 0 ? ENOSPC : errno;
        done += static_cast<std::size_t>(n);
    }
    if (fs.sync(fd) != 0) return errno;
    return 0;
}

}  // namespace

std::string writeRescueCopy(Platform& machine, std::string_view text) {
    auto& fs = machine.files.fileSystem();
    for (int attempt = 0; attempt < kMostRescueCopies; ++attempt) {
        auto name = rescueName(attempt);
        // The host name of an existing file of this name in any case, so that it counts as taken.
        auto path = machine.files.hostPath(name);
        int fd = fs.open(path, OpenFor::newExclusive);
        if (fd < 0) {
            if (errno == EEXIST) continue;
            throwSystemError(errno, "create " + name);
        }
        int failure = writeWhole(fs, fd, text);
        if (fs.close(fd) != 0 && failure == 0) failure = errno;
        if (failure != 0) {
            // A copy that is not whole would pass for the text; only the whole text is kept.
            fs.remove(path);
            throwSystemError(failure, "write " + name);
        }
        fs.syncDirectory(".");
        return name;
    }
    throw PlatformError(err::fileExists, std::string("create ") + kRescueFileName + ": " +
                                             std::to_string(kMostRescueCopies) + " copies exist already");
}

}  // namespace dezidu
