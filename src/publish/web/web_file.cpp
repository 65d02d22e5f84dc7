#include "publish/web/web_file.hpp"

#include "platform/files/file_reader.hpp"
#include "platform/files/files.hpp"
#include "publish/readers/news_source.hpp"

namespace dezidu {

void writeWebFile(Files& files, const std::string& ansiNews, const std::string& workFile, bool sendOnToDisk,
                  const WebWriter& writer) {
    auto hostPath = files.hostPath(ansiNews);
    NewsOpener open = [&]() -> std::unique_ptr<ByteSource> { return openNewsFile(files.fileSystem(), hostPath, ansiNews); };
    open();  // a news file that cannot be read fails before the working file is made
    int out = files.open(workFile, FileMode::newFile);
    try {
        if (sendOnToDisk) files.writeBackAsWritten(out);
        writer(open, [&](std::string_view text) { files.write(out, text); });
    } catch (...) {
        files.close(out);
        throw;
    }
    files.close(out);
}

}  // namespace dezidu
