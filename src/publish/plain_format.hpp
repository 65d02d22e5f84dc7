// The plain news file: the bulletins as CP437 text, without colour sequences.
#pragma once

#include "publish/news_format.hpp"

namespace dezidu {

const NewsFormat& plainFormat();

}  // namespace dezidu
