// The two news files: the new bulletin on top of the earlier ones, built in working files in the
// current folder and then put in place of the news files.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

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

// Which of the two news files a build makes: the plain one, or the one with colour sequences.
enum class NewsKind { plain, coloured };

// Builds `workFile`: the divider line, the heading, the body from `bodyFile`, the footer, and
// every line of `kind`'s news file (one empty line when it is missing). `workFile` must not exist
// yet; with `sendOnToDisk` it goes on to the disk while it is built (see Files::writeBackAsWritten).
// The news paths are taken as already checked. `copied`, when given, is told how much of the old
// news is copied: bytes so far, and in all.
void buildNews(Files& files, NewsKind kind, const Settings& settings, const BulletinHeading& heading,
               const std::string& bodyFile, const std::string& workFile, bool sendOnToDisk = true,
               const std::function<void(std::int64_t done, std::int64_t total)>& copied = {});

// The plain news file's build, and the coloured one's, from and into the current folder's
// working files (dezidu.tmp into dezidu.asc, dezidu.ans).
void buildAsciiNews(Files& files, const Settings& settings, const BulletinHeading& heading);
void buildAnsiNews(Files& files, const Settings& settings, const BulletinHeading& heading);

}  // namespace dezidu
