/*
 * Builds the JSON string byte by byte; bytes from 0x80 up pass unchanged, so UTF-8 sequences stay
 * whole.
 */
#include "shell/json_text.hpp"

#include <cstdio>

namespace dezidu {

std::string jsonString(std::string_view utf8) {
    std::string quoted = "\"";
    for (unsigned char c : utf8) {
        if (c == '"' || c == '\\') {
            quoted += '\\';
            quoted += static_cast<char>(c);
        } else if (c < 0x20 || c == 0x7F) {
            char escape[8];
            std::snprintf(escape, sizeof escape, "\\u%04X", c);
            quoted += escape;
        } else {
            quoted += static_cast<char>(c);
        }
    }
    return quoted + "\"";
}

}  // namespace dezidu
