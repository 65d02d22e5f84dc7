// A whole file read at once, as the operating system names it, to its last byte.
#pragma once

#include <string>

namespace dezidu {

class FileSystem;

// Every byte of the file at `hostPath` (byte 26 and what follows too), read to its end whatever
// its size claims. A failure throws PlatformError naming the file.
std::string readHostFile(FileSystem& fs, const std::string& hostPath);

}  // namespace dezidu
