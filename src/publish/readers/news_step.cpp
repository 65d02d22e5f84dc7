#include "publish/readers/news_step.hpp"

#include "config/settings.hpp"
#include "platform/files/file_lookup.hpp"
#include "platform/files/files.hpp"
#include "platform/files/host_file.hpp"
#include "publish/readers/bulletin_index.hpp"
#include "publish/readers/news_bulletins.hpp"

namespace dezidu {

namespace {

std::string counted(std::size_t n) { return std::to_string(n) + (n == 1 ? " bulletin" : " bulletins"); }

}  // namespace

std::string howNewsFilesPart(Files& files, NewsFormats formats, const Settings& settings) {
    const NewsFormat* missing = nullptr;
    const NewsFormat* holding = nullptr;
    std::size_t held = 0;
    for (const auto* format : formats) {
        const auto& path = format->newsPath(settings);
        if (!fileExists(files, path)) {
            if (!missing) missing = format;
            continue;
        }
        auto bulletins = format->readBulletins(readRegularHostFile(files.fileSystem(), files.hostPath(path), path), newsTopOf(settings))
                             .bulletins.size();
        if (bulletins > 0 && !holding) {
            holding = format;
            held = bulletins;
        }
    }
    if (missing) {
        if (!holding) return {};
        return missing->newsPath(settings) + " does not exist while " + holding->newsPath(settings) + " holds " +
               counted(held);
    }
    return readNewsBulletins(files, formats, settings).parting;
}

}  // namespace dezidu
