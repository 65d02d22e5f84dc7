// The names of the news on the web that stay the same in every later page and feed: the id of
// each bulletin's article, and the tag: URIs of the feed and of its entries. They are made of
// the board's name, the bulletin's date and the digest of its subject and body, so a bulletin
// keeps its names when later ones are posted on top of it or older ones are taken out.
#pragma once

#include <set>
#include <string>
#include <string_view>

#include "platform/machine/calendar_date.hpp"

namespace dezidu {

struct WebBulletin;

// Gives each bulletin, from the top of the news, its article id: "n" YYYYMMDD "-" and 16 hex
// digits of the digest. A bulletin that repeats one above it (the same date, subject and body)
// gets "-2", "-3", ... after it, counted from the top.
class ArticleIds {
public:
    std::string next(const WebBulletin& bulletin);

private:
    CalendarDate day_{0, 0, 0};
    std::multiset<std::string> seenToday_;  // repeats stand together: one day's are enough
};

// The board's name as the authority of a tag: URI: ASCII letters (in lower case) and digits,
// every other run of characters one hyphen; "dezidu" when nothing is left.
std::string tagAuthority(std::string_view boardName);

// tag:AUTHORITY,1980:news
std::string feedId(std::string_view boardName);

// tag:AUTHORITY,YYYY-MM-DD:ARTICLE-ID
std::string entryId(std::string_view boardName, const CalendarDate& date, std::string_view articleId);

}  // namespace dezidu
