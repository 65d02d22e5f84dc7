#include "publish/web/web_names.hpp"

#include <cstdio>

#include "publish/web/news_blocks.hpp"

namespace dezidu {

std::string ArticleIds::next(const WebBulletin& bulletin) {
    if (!(bulletin.date == day_)) {
        day_ = bulletin.date;
        seenToday_.clear();
    }
    char text[40];
    std::snprintf(text, sizeof text, "n%04d%02d%02d-%016llx", bulletin.date.year % 10000, bulletin.date.month % 100,
                  bulletin.date.day % 100, static_cast<unsigned long long>(bulletin.digest));
    std::string id = text;
    auto repeats = seenToday_.count(id);
    seenToday_.insert(id);
    if (repeats > 0) id += "-" + std::to_string(repeats + 1);
    return id;
}

std::string tagAuthority(std::string_view boardName) {
    std::string authority;
    bool gap = false;
    for (char c : boardName) {
        bool letter = (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9');
        if (c >= 'A' && c <= 'Z') {
            c = static_cast<char>(c - 'A' + 'a');
            letter = true;
        }
        if (!letter) {
            gap = true;
            continue;
        }
        if (gap && !authority.empty()) authority += '-';
        gap = false;
        authority += c;
    }
    return authority.empty() ? "dezidu" : authority;
}

std::string feedId(std::string_view boardName) { return "tag:" + tagAuthority(boardName) + ",1980:news"; }

std::string entryId(std::string_view boardName, const CalendarDate& date, std::string_view articleId) {
    return "tag:" + tagAuthority(boardName) + "," + isoDate(date) + ":" + std::string(articleId);
}

}  // namespace dezidu
