// The Atom feed of the news (RFC 4287), in UTF-8: the board's name as its title, the newest
// bulletin's date as its time, and one entry for each of the newest bulletins, newest first,
// with ids that stay (web_names.hpp), the subject as the title, and the body as plain text
// without its colour sequences; each links to its article on the page when the page's address
// is known.
#pragma once

#include <functional>
#include <string>
#include <string_view>

#include "platform/machine/calendar_date.hpp"
#include "publish/readers/bulletin_index.hpp"
#include "publish/web/news_blocks.hpp"

namespace dezidu {

struct FeedOptions {
    std::string boardName;  // CP437
    std::string pageUrl;    // where the page is served; "" none, and only http: and https: are linked
    int entries = 50;       // the most entries
    CalendarDate today;     // the feed's time when it has no entry
    NewsTop top = NewsTop::bulletins;  // where the bulletins begin
};

struct Settings;
FeedOptions feedOptionsOf(const Settings& settings, const CalendarDate& today);

// Reads the coloured news from `ansiNews` as a stream, up to the last entry.
void writeNewsFeed(const NewsOpener& ansiNews, const FeedOptions& options, const std::function<void(std::string_view)>& out);
void writeNewsFeed(std::string_view ansiNews, const FeedOptions& options, const std::function<void(std::string_view)>& out);

// A bulletin's date as an Atom time: the day carries no time of its own, so noon UTC, which is
// the same day wherever readers show it from 11 hours west to 11 hours east of Greenwich.
std::string atomTime(const CalendarDate& date);

}  // namespace dezidu
