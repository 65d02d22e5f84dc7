// The block of a bulletin as a news file of a text format holds it, on top of the earlier news:
// what the plain and the ANSI format write.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "publish/news_format.hpp"
#include "publish/readers/bulletin_block.hpp"

namespace dezidu {

class Files;
struct CalendarDate;
struct Settings;

// 79 positions, the first unit at the odd ones and the second at the even ones.
std::string dividerLine(std::string_view firstUnit, std::string_view secondUnit);

// What one bulletin's news lines are made of besides its body.
struct BulletinHeading {
    std::string subject;
    std::string date;  // as the news files show it, MM-DD-YYYY
};

BulletinHeading headingFor(std::string subject, const CalendarDate& date);

// The body lines as the editor saved them in `bodyFile` (read as the news files' lines are).
std::vector<std::string> readBodyLines(Files& files, const std::string& bodyFile);
// The same of a body held in memory: a line ends at CR (and an LF right after it); byte 26 ends it.
std::vector<std::string> bodyLinesOf(std::string_view saved);

// One bulletin as a news file of `format` holds it (with its colour sequences, if it carries them),
// from its divider line to its footer line, every line ended by CR LF: what a publication puts on
// top of the earlier news.
std::string bulletinBlock(const NewsFormat& format, const Settings& settings, const BulletinHeading& heading,
                          const std::vector<std::string>& body, BodyForm form = {});

// Builds the working file of `writing` for `format`: the bulletin's block (see bulletinBlock) with
// the body from its body file, and every line of the old news (one empty line when it is missing).
// The news path is taken as already checked.
void buildNews(Files& files, const NewsFormat& format, const Settings& settings, const BulletinHeading& heading,
               const NewsWriting& writing);

}  // namespace dezidu
