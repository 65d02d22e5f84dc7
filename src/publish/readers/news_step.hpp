// Whether the two news files are in step: hold the same bulletins, in the same order. A post on
// top of files out of step would only widen the gap, so it is refused until they are repaired.
#pragma once

#include <string>

namespace dezidu {

class Files;
struct Settings;

// Empty when the news files of `settings` are in step: both hold the same bulletins, or both are
// missing, or one is missing and the other holds no bulletin (only text written by hand), or both
// settings name one file. Otherwise where and how they part, in words (UTF-8). A file that cannot
// be read throws PlatformError.
std::string howNewsFilesPart(Files& files, const Settings& settings);

}  // namespace dezidu
