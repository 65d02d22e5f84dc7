// One news file as a caller gets it: its bytes, and where each bulletin's block lies in them,
// with the identity that the marks of what a caller has seen keep for it.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "platform/machine/calendar_date.hpp"

namespace dezidu {

class Files;
class NewsFormat;
struct Settings;

struct CallerBulletin {
    std::size_t offset = 0;  // of its block in the file: divider line to footer line end
    std::size_t length = 0;
    CalendarDate date;
    std::string identity;    // see bulletinIdentity
};

struct CallerNews {
    std::string bytes;
    std::vector<CallerBulletin> bulletins;  // newest first, as the file holds them

    std::string_view block(const CallerBulletin& b) const { return std::string_view(bytes).substr(b.offset, b.length); }
};

// Reads the news file of `format` under the news folders' shared lock (waiting while an update
// runs) and finds its bulletins, as the format reads them. A file that cannot be read throws
// PlatformError.
CallerNews readCallerNews(Files& files, const NewsFormat& format, const Settings& settings);

// The same bulletin in either news file gets the same identity, whatever its place in the file:
// its date and a digest of its subject and body with the colour sequences and CRs taken out.
// "20261226-" and 16 hexadecimal digits.
std::string bulletinIdentity(const CalendarDate& date, std::string_view subject, std::string_view body);

}  // namespace dezidu
