// A file of the web made from the ANSI news, through the file layer: the news read as a stream,
// and what the writer hands on written to a new working file.
#pragma once

#include <functional>
#include <string>
#include <string_view>

#include "publish/web/news_blocks.hpp"

namespace dezidu {

class Files;

using WebWriter = std::function<void(const NewsOpener& ansiNews, const std::function<void(std::string_view)>& out)>;

// Has `writer` read `ansiNews` (a DOS name; a regular file, opened anew for each reading it
// asks for) and write into `workFile`, which must not exist yet and is readable by its owner
// only; with `sendOnToDisk`, its bytes go on to the disk as they are written (see
// Files::writeBackAsWritten).
void writeWebFile(Files& files, const std::string& ansiNews, const std::string& workFile, bool sendOnToDisk,
                  const WebWriter& writer);

}  // namespace dezidu
