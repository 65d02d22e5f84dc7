/*
 * Escaping works byte by byte: in UTF-8 the four ASCII characters never occur inside a longer
 * sequence, so other bytes pass through unchanged.
 */
#include "publish/web/text_out.hpp"

namespace dezidu {

void appendEscaped(std::string& out, std::string_view utf8) {
    for (char c : utf8) {
        switch (c) {
        case '&': out += "&amp;"; break;
        case '<': out += "&lt;"; break;
        case '>': out += "&gt;"; break;
        case '"': out += "&quot;"; break;
        default: out += c; break;
        }
    }
}

std::string escaped(std::string_view utf8) {
    std::string out;
    appendEscaped(out, utf8);
    return out;
}

}  // namespace dezidu
