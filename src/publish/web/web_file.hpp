// A file of the web made from the ANSI news, through the file layer: the news read, and what the
// writer hands on written to a new working file.
#pragma once

#include <functional>
#include <string>
#include <string_view>

namespace dezidu {

class Files;

using WebWriter = std::function<void(std::string_view ansiNews, const std::function<void(std::string_view)>& out)>;

// Reads `ansiNews` (a DOS name) and has `writer` write into `workFile`, which must not exist yet
// and is readable by its owner only; with `sendOnToDisk`, its bytes go on to the disk as they are
// written (see Files::writeBackAsWritten).
void writeWebFile(Files& files, const std::string& ansiNews, const std::string& workFile, bool sendOnToDisk,
                  const WebWriter& writer);

}  // namespace dezidu
