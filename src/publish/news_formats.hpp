// The list of the news formats, and each one by its id.
#pragma once

#include "publish/news_format.hpp"

namespace dezidu {

// The news files, plain then ANSI.
NewsFormats newsFormats();
// What every update writes: the news files, then the web page and the feed made from the ANSI
// news (where their settings name files).
NewsFormats updatedFormats();
// `formats`, and after them the outputs made from the news (the web page and the feed).
std::vector<const NewsFormat*> withOutputs(NewsFormats formats);
const NewsFormat& newsFormat(NewsFormatId id);

}  // namespace dezidu
