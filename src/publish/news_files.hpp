// The two news files: the new bulletin on top of the earlier ones, built in working files in the
// current folder and then put in place of the news files.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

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

// How the body's text is written into the news files.
struct BodyForm {
    bool pipeCodes = false;  // |00-|23 are colours (see pipe_codes.hpp); otherwise text
};

// The body lines as the editor saved them in `bodyFile` (read as the news files' lines are).
std::vector<std::string> readBodyLines(Files& files, const std::string& bodyFile);
// The same of a body held in memory: a line ends at CR (and an LF right after it); byte 26 ends it.
std::vector<std::string> bodyLinesOf(std::string_view saved);

// One bulletin as a news file of `kind` holds it, from its divider line to its footer line, every
// line ended by CR LF: what a publication puts on top of the earlier news.
std::string bulletinBlock(NewsKind kind, const Settings& settings, const BulletinHeading& heading,
                          const std::vector<std::string>& body, BodyForm form = {});

// Builds `workFile`: the bulletin's block (see bulletinBlock) with the body from `bodyFile`, and
// every line of `kind`'s news file (one empty line when it is missing). `workFile` must not exist
// yet; with `sendOnToDisk` it goes on to the disk while it is built (see Files::writeBackAsWritten).
// The news paths are taken as already checked. `copied`, when given, is told how much of the old
// news is copied: bytes so far, and in all.
void buildNews(Files& files, NewsKind kind, const Settings& settings, const BulletinHeading& heading,
               const std::string& bodyFile, const std::string& workFile, bool sendOnToDisk = true,
               const std::function<void(std::int64_t done, std::int64_t total)>& copied = {}, BodyForm form = {});

// The plain news file's build, and the coloured one's, from and into the current folder's
// working files (dezidu.tmp into dezidu.asc, dezidu.ans).
void buildAsciiNews(Files& files, const Settings& settings, const BulletinHeading& heading);
void buildAnsiNews(Files& files, const Settings& settings, const BulletinHeading& heading);

}  // namespace dezidu
