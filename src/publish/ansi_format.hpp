// The ANSI news file: the bulletins as CP437 text coloured with ANSI sequences.
#pragma once

#include "publish/news_format.hpp"

namespace dezidu {

const NewsFormat& ansiFormat();

}  // namespace dezidu
