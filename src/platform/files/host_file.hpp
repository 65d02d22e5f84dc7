// A whole file read at once, as the operating system names it, to its last byte.
#pragma once

#include <string>

namespace dezidu {

class FileSystem;

// Every byte of the file at `hostPath` (byte 26 and what follows too), read to its end whatever
// its size claims. A failure throws PlatformError naming the file.
std::string readHostFile(FileSystem& fs, const std::string& hostPath);

// The same for a file that must be a regular file, such as a news file: a folder, a device, a
// FIFO or a socket is error 64 at once, naming it as `shown`, and the read never waits for one.
std::string readRegularHostFile(FileSystem& fs, const std::string& hostPath, const std::string& shown);

}  // namespace dezidu
