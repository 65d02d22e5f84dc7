// The two news files: the new bulletin on top of the earlier ones, built in working files in the
// current folder and then put in place of the news files.
#pragma once

#include <string>
#include <string_view>

namespace dezidu {

class Files;
struct CalendarDate;
struct Settings;

constexpr std::string_view kFooterText = "Posted with Dezidu";
constexpr int kDividerPositions = 79;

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

// Builds the working file of `kind` (dezidu.asc, dezidu.ans): the divider line, the heading, the
// body from dezidu.tmp, the footer, and every line of that kind's news file, which is created
// with one empty line when it is missing. The news paths are taken as already checked.
void buildNews(Files& files, NewsKind kind, const Settings& settings, const BulletinHeading& heading);

// The plain news file's build, and the coloured one's.
inline void buildAsciiNews(Files& files, const Settings& settings, const BulletinHeading& heading) {
    buildNews(files, NewsKind::plain, settings, heading);
}
inline void buildAnsiNews(Files& files, const Settings& settings, const BulletinHeading& heading) {
    buildNews(files, NewsKind::coloured, settings, heading);
}

// Puts the built files in place: dezidu.tmp is deleted, each news file is replaced in one step by
// its working file (so it always holds its whole old or its whole new content), and the working
// files are deleted. When both paths name one file, it gets the coloured content.
void putNewsFilesInPlace(Files& files, const Settings& settings);

}  // namespace dezidu
