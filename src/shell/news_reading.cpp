#include "shell/news_reading.hpp"

#include <cstdio>

#include "platform/files/files.hpp"
#include "platform/files/host_file.hpp"
#include "platform/base/platform_error.hpp"

namespace dezidu {

// Read to the file's real end: the length the file layer gives is 0 when it cannot be told.
std::string readWholeFile(Files& files, std::string_view name) {
    return readRegularHostFile(files.fileSystem(), files.hostPath(name), shownName(name));
}

std::string failureLine(const PlatformError& error) {
    return error.detail() + " (error " + std::to_string(error.number()) + ")";
}

std::string shownName(std::string_view name) {
    std::string safe;
    for (unsigned char c : name) {
        if (c < 32 || (c >= 127 && c <= 159)) {
            char code[5];
            std::snprintf(code, sizeof code, "\\x%02X", c);
            safe += code;
        } else {
            safe += static_cast<char>(c);
        }
    }
    return safe;
}

}  // namespace dezidu
