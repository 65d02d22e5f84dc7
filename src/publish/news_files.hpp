// The two news files: the new bulletin on top of the earlier ones, built in working files in the
// current folder and then put in place of the news files.
#pragma once

#include <string>
#include <string_view>

namespace dezidu {

class Platform;
struct Settings;

constexpr std::string_view kFooterText = "Posted with Dezidu";
constexpr int kDividerPositions = 79;

// 79 positions, the first unit at the odd ones and the second at the even ones.
std::string dividerLine(std::string_view firstUnit, std::string_view secondUnit);

// Builds dezidu.asc: the divider line, the header, the body from dezidu.tmp, the footer and every
// line of the news file at asciiPath (created with one empty line when it is missing).
void buildAsciiNews(Platform& machine, const Settings& settings, const std::string& subject);

// Builds dezidu.ans the same way, in colour, from the news file at ansiPath.
void buildAnsiNews(Platform& machine, const Settings& settings, const std::string& subject);

// Puts the built files in place: dezidu.tmp is deleted, each news file is replaced in one step by
// its working file (so it always holds its whole old or its whole new content), and the working
// files are deleted. When both paths name one file, it gets the coloured content.
void putNewsFilesInPlace(Platform& machine, const Settings& settings);

}  // namespace dezidu
