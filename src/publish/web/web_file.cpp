#include "publish/web/web_file.hpp"

#include "platform/files/files.hpp"
#include "platform/files/host_file.hpp"

namespace dezidu {

void writeWebFile(Files& files, const std::string& ansiNews, const std::string& workFile, bool sendOnToDisk,
                  const WebWriter& writer) {
    auto ansi = readRegularHostFile(files.fileSystem(), files.hostPath(ansiNews), ansiNews);
    int out = files.open(workFile, FileMode::newFile);
    try {
        if (sendOnToDisk) files.writeBackAsWritten(out);
        writer(ansi, [&](std::string_view text) { files.write(out, text); });
    } catch (...) {
        files.close(out);
        throw;
    }
    files.close(out);
}

}  // namespace dezidu
