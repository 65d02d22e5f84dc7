#include "editor/text_lines.hpp"

namespace dezidu::text_lines {

namespace {
char at(const std::string& text, int pos) { return text[static_cast<std::size_t>(pos - 1)]; }
bool inside(const std::string& text, int pos) { return pos >= 1 && pos <= static_cast<int>(text.size()); }
}  // namespace

int findLineEnd(const std::string& text, int pos) {
    if (pos < 1) pos = 1;
    if (!inside(text, pos)) return 0;
    auto found = text.find('\r', static_cast<std::size_t>(pos - 1));
    return found == std::string::npos ? 0 : static_cast<int>(found) + 1;
}

int lineEndLength(const std::string& text, int crPos) {
    return inside(text, crPos + 1) && at(text, crPos + 1) == '\n' ? 2 : 1;
}

int previousLineStart(const std::string& text, int lineStart) {
    // Step back over the line end of the previous line to its CR, then look for the CR before it.
    int pos = lineStart - 1;
    if (pos > 1 && inside(text, pos) && at(text, pos) == '\n' && at(text, pos - 1) == '\r') --pos;
    for (int k = pos - 1; k >= 1; --k)
        if (inside(text, k) && at(text, k) == '\r') return nextLineStart(text, k);
    return 1;
}

bool endsInCrLf(const std::string& text) {
    return text.size() >= 2 && text[text.size() - 2] == '\r' && text.back() == '\n';
}

}  // namespace dezidu::text_lines
