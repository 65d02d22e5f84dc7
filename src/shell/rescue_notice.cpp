/*
 * Builds the notice for a kept bulletin, quoting the subject and the path so that the command can
 * be pasted into a shell as it stands.
 */
#include "shell/rescue_notice.hpp"

#include <cstdio>

#include "platform/machine/cp437.hpp"

namespace dezidu {

std::string shellQuoted(std::string_view word) {
    auto plain = [](unsigned char c) {
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
               std::string_view("_-./+,:@%=").find(static_cast<char>(c)) != std::string_view::npos;
    };
    // An empty word is not plain but still printable, so it comes out as '' and remains an
    // argument.
    bool allPlain = !word.empty(), printable = true;
    for (unsigned char c : word) {
        allPlain = allPlain && plain(c);
        printable = printable && c >= 32 && c < 127;
    }
    if (allPlain) return std::string(word);
    std::string quoted;
    if (printable) {
        quoted = "'";
        // Nothing can be escaped inside single quotes, so a quote closes them, stands escaped, and
        // opens them again: it's becomes 'it'\''s'.
        for (char c : word) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
        return quoted + "'";
    }
    quoted = "$'";
    for (unsigned char c : word) {
        if (c == '\'' || c == '\\') {
            quoted += '\\';
            quoted += static_cast<char>(c);
        } else if (c >= 32 && c < 127) {
            quoted += static_cast<char>(c);
        } else {
            char code[8];
            std::snprintf(code, sizeof code, "\\x%02x", c);
            quoted += code;
        }
    }
    return quoted + "'";
}

std::string keptWithPostCommand(const RescueCopy& copy, std::string_view subject) {
    // Converted before quoting, so the escapes are UTF-8 bytes: CP437 0x82 (é) gives $'\xc3\xa9'.
    std::string shownSubject = subject.empty() ? "SUBJECT" : shellQuoted(cp437ToUtf8(std::string(subject)));
    return copy.where() + "; to post it: dezidu post --cp437 -s " + shownSubject + " " + shellQuoted(copy.path);
}

}  // namespace dezidu
