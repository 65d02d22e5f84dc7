// The list of the news formats, and each one by its id.
#pragma once

#include "publish/news_format.hpp"

namespace dezidu {

NewsFormats newsFormats();
const NewsFormat& newsFormat(NewsFormatId id);

}  // namespace dezidu
