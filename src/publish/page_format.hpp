// The web page of the news (html = PATH): made from the ANSI news by every update, see
// web/news_page.hpp.
#pragma once

#include "publish/news_format.hpp"

namespace dezidu {

const NewsFormat& pageFormat();

}  // namespace dezidu
