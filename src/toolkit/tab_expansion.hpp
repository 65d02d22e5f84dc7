// Tabs turned into blanks for a text shown one byte per cell.
#pragma once

#include <string>

namespace dezidu {

// Each tab becomes blanks up to the next multiple of 8; LFs go, every line ends in CR LF.
void ExpandTabs(std::string& text);

}  // namespace dezidu
