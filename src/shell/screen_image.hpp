// Screen image files: a 7-byte header (the marker 0xFD, a segment that is not used, the offset
// into screen memory and the number of bytes, both little-endian) and the screen bytes.
#pragma once

#include <string>
#include <string_view>

namespace dezidu {

class Platform;

// Copies the image's bytes into screen memory at its offset; the cursor does not move. The image
// is looked for in the current folder first, then in the installed data folder beside the
// program (see installedImage). A missing file is error 53 (naming the installed folder too), a
// wrong marker error 54, a file shorter than its header says 62.
void loadScreenImage(Platform& machine, std::string_view fileName);

// Where the install puts the screen images for the program lying in `programFolder`: the data
// folder of the same prefix (bin/dezidu and share/dezidu/data1.dat). "" when `programFolder` is.
std::string installedImage(const std::string& programFolder, std::string_view fileName);

}  // namespace dezidu
