// The block of a bulletin as a news file of a text format holds it, on top of the earlier news:
// what the plain and the ANSI format write.
#pragma once

#include <string>
#include <string_view>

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

// Builds the working file of `writing` for `format`: the divider line, the heading, the body
// from its body file, the footer (with `format`'s colour sequences, if it carries them), and every
// line of the format's news file (one empty line when it is missing).
void buildNews(Files& files, const NewsFormat& format, const Settings& settings, const BulletinHeading& heading,
               const NewsWriting& writing);

}  // namespace dezidu
