// Whether the news files are in step: hold the same bulletins, in the same order. A post on top of
// files out of step would only widen the gap, so it is refused until they are repaired.
#pragma once

#include <string>

#include "publish/news_format.hpp"
#include "publish/update/news_update.hpp"

namespace dezidu {

class Files;
struct Settings;

// Empty when the news files of `formats` are in step: all hold the same bulletins, or none of
// them exists, or those missing stand beside files that hold no bulletin (only text written by
// hand). Otherwise where and how they part, in words (UTF-8). Read from the news files an update
// replaces when `work` is given (see news_update.hpp), else from the news paths. A file that
// cannot be read throws PlatformError.
std::string howNewsFilesPart(Files& files, NewsFormats formats, const Settings& settings,
                             const NewsWorkFiles* work = nullptr);

}  // namespace dezidu
