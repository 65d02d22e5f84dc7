// Screen image files: a 7-byte header (the marker 0xFD, a segment that is not used, the offset
// into screen memory and the number of bytes, both little-endian) and the screen bytes.
#pragma once

#include <string_view>

namespace dezidu {

class Platform;

// Copies the image's bytes into screen memory at its offset; the cursor does not move.
// A missing file is error 53, a wrong marker error 54, a file shorter than its header says 62.
void loadScreenImage(Platform& machine, std::string_view fileName);

}  // namespace dezidu
