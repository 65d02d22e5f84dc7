#include "publish/publication.hpp"

#include "config/settings.hpp"
#include "platform/files/dos_path.hpp"
#include "platform/files/files.hpp"
#include "publish/news_files.hpp"
#include "publish/readers/bulletin_expiry.hpp"
#include "publish/update/news_paths.hpp"

namespace dezidu {

void publishBulletin(Files& files, const Settings& settings, const Bulletin& bulletin, PublicationProgress* progress,
                     const NewsUpdateOptions& options, BodyForm form) {
    auto step = [&](PublicationStep s) {
        if (progress) progress->stepBegins(s);
    };
    auto body = joinPath(options.workingFolder, kBodyFileName);
    auto heading = headingFor(bulletin.subject, bulletin.date);
    // The body goes only once both news files are in place.
    auto update = options;
    update.spentFiles.push_back(body);
    if (bulletin.lastDay) update.sideFile = kExpiryFileName;
    auto copied = [&](std::int64_t done, std::int64_t total) {
        if (progress) progress->oldNewsCopied(done, total);
    };
    step(PublicationStep::plainNews);
    updateNewsFiles(files, settings, update, [&](const NewsWorkFiles& work) {
        buildNews(files, NewsKind::plain, settings, heading, body, work.plain, work.plainMoves, copied, form);
        step(PublicationStep::colouredNews);
        buildNews(files, NewsKind::coloured, settings, heading, body, work.coloured, work.colouredMoves, copied,
                  form);
        if (bulletin.lastDay) {
            auto block = bulletinBlock(NewsKind::plain, settings, heading, readBodyLines(files, body), form);
            auto expiry = BulletinExpiry::read(files, kExpiryFileName);
            expiry.setLastDay(identityOf(block, indexBulletins(block).bulletins.at(0)), *bulletin.lastDay);
            expiry.write(files, work.side);
        }
        step(PublicationStep::puttingInPlace);
    });
}

std::string bulletinPreview(Files& files, const Settings& settings, const Bulletin& bulletin, NewsKind kind,
                            const std::string& workingFolder, BodyForm form) {
    auto body = readBodyLines(files, joinPath(workingFolder, kBodyFileName));
    return bulletinBlock(kind, settings, headingFor(bulletin.subject, bulletin.date), body, form);
}

}  // namespace dezidu
