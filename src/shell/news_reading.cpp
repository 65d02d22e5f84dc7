#include "shell/news_reading.hpp"

#include <cstdio>

#include "platform/files/files.hpp"
#include "platform/files/platform_error.hpp"

namespace dezidu {

std::string readWholeFile(Files& files, std::string_view name) {
    int number = files.open(name, FileMode::input);
    auto length = files.length(number);
    std::string bytes = files.readBytes(number, static_cast<std::size_t>(length < 0 ? 0 : length));
    files.close(number);
    return bytes;
}

std::string failureLine(const PlatformError& error) {
    return error.detail() + " (error " + std::to_string(error.number()) + ")";
}

std::string shownName(std::string_view name) {
    std::string safe;
    for (unsigned char c : name) {
        if (c < 32 || c == 127) {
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
