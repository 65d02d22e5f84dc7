#include "publish/publication.hpp"

#include "config/settings.hpp"
#include "platform/files/files.hpp"
#include "publish/news_files.hpp"
#include "publish/news_paths.hpp"

namespace dezidu {

void publishBulletin(Files& files, const Settings& settings, const Bulletin& bulletin, PublicationProgress* progress) {
    auto step = [&](PublicationStep s) {
        if (progress) progress->stepBegins(s);
    };
    step(PublicationStep::plainNews);
    // Both news paths are checked before any file is written.
    checkNewsPaths(files, settings);
    auto heading = headingFor(bulletin.subject, bulletin.date);
    buildAsciiNews(files, settings, heading);
    step(PublicationStep::colouredNews);
    buildAnsiNews(files, settings, heading);
    step(PublicationStep::puttingInPlace);
    putNewsFilesInPlace(files, settings);
}

}  // namespace dezidu
