// Tab expansion, line by line.
#include "toolkit/tab_expansion.hpp"

#include <algorithm>

namespace dezidu {

namespace {
constexpr std::size_t kTabStop = 8;
}

void ExpandTabs(std::string& text) {
    std::string rest = text;
    rest.erase(std::remove(rest.begin(), rest.end(), '\n'), rest.end());
    std::string result;
    std::size_t start = 0;
    while (start < rest.size()) {
        auto cr = rest.find('\r', start);
        auto stop = cr == std::string::npos ? rest.size() : cr;
        std::string line;
        for (auto i = start; i < stop; ++i) {
            if (rest[i] != '\t') {
                line += rest[i];
                continue;
            }
            // A tab always gives at least one blank, then blanks up to the next stop.
            line += ' ';
            line.append((kTabStop - line.size() % kTabStop) % kTabStop, ' ');
        }
        result += line;
        result += "\r\n";
        start = cr == std::string::npos ? rest.size() : cr + 1;
    }
    text = std::move(result);
}

}  // namespace dezidu
