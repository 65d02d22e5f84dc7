#include "publish/rescue_copy.hpp"

#include "platform/files/files.hpp"
#include "platform/files/platform_error.hpp"

namespace dezidu {

namespace {

constexpr int kMostRescueCopies = 1000;

std::string rescueName(int attempt) {
    std::string name = kRescueFileName;
    if (attempt > 0) name.append(".").append(std::to_string(attempt));
    return name;
}

// "open x: Permission denied" -> "Permission denied".
std::string causeOf(const PlatformError& e) {
    auto colon = e.detail().rfind(": ");
    return colon == std::string::npos ? e.detail() : e.detail().substr(colon + 2);
}

// Writes all of `text` to the new file `name`, makes it reach the disk and closes it. A copy that
// is not whole would pass for the text: on failure the file goes again.
void writeWhole(Files& files, const std::string& name, std::string_view text) {
    int number;
    try {
        number = files.open(name, FileMode::newFile);
    } catch (const PlatformError& e) {
        if (e.number() == err::fileExists) throw;
        throw PlatformError(e.number(), "create " + name + ": " + causeOf(e));
    }
    try {
        files.write(number, text);
        files.sync(number);
        files.close(number);
    } catch (const PlatformError& e) {
        // The write already failed; that failure is the one to report.
        try {
            files.close(number);
        } catch (const PlatformError&) {
        }
        try {
            files.kill(name);
        } catch (const PlatformError&) {
        }
        throw PlatformError(e.number(), "write " + name + ": " + causeOf(e));
    }
}

}  // namespace

std::string writeRescueCopy(Files& files, std::string_view text) {
    for (int attempt = 0; attempt < kMostRescueCopies; ++attempt) {
        auto name = rescueName(attempt);
        try {
            writeWhole(files, name, text);
        } catch (const PlatformError& e) {
            if (e.number() == err::fileExists) continue;
            throw;
        }
        return name;
    }
    throw PlatformError(err::fileExists, std::string("create ") + kRescueFileName + ": " +
                                             std::to_string(kMostRescueCopies) + " copies exist already");
}

}  // namespace dezidu
