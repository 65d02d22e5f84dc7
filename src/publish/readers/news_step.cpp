#include "publish/readers/news_step.hpp"

#include "config/settings.hpp"
#include "platform/files/file_identity.hpp"
#include "platform/files/file_lookup.hpp"
#include "platform/files/files.hpp"
#include "platform/files/host_file.hpp"
#include "publish/readers/bulletin_index.hpp"
#include "publish/readers/news_bulletins.hpp"

namespace dezidu {

namespace {

std::size_t bulletinsIn(Files& files, const std::string& path) {
    return indexBulletins(readHostFile(files.fileSystem(), files.hostPath(path))).bulletins.size();
}

std::string counted(std::size_t n) { return std::to_string(n) + (n == 1 ? " bulletin" : " bulletins"); }

}  // namespace

std::string howNewsFilesPart(Files& files, const Settings& settings) {
    bool plain = fileExists(files, settings.asciiPath), coloured = fileExists(files, settings.ansiPath);
    if (!plain && !coloured) return {};
    if (plain != coloured) {
        const auto& there = plain ? settings.asciiPath : settings.ansiPath;
        const auto& missing = plain ? settings.ansiPath : settings.asciiPath;
        auto held = bulletinsIn(files, there);
        if (held == 0) return {};
        return missing + " does not exist while " + there + " holds " + counted(held);
    }
    if (sameFile(files, settings.asciiPath, settings.ansiPath)) return {};
    return readNewsBulletins(files, settings).parting;
}

}  // namespace dezidu
