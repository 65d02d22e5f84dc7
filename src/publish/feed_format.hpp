// The Atom feed of the news (feed = PATH): made from the ANSI news by every update, see
// web/news_feed.hpp.
#pragma once

#include "publish/news_format.hpp"

namespace dezidu {

const NewsFormat& feedFormat();

}  // namespace dezidu
