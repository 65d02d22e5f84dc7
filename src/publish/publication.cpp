#include "publish/publication.hpp"

#include "config/settings.hpp"
#include "platform/files/dos_path.hpp"
#include "platform/files/files.hpp"
#include "publish/news_files.hpp"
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
    auto copied = [&](std::int64_t done, std::int64_t total) {
        if (progress) progress->oldNewsCopied(done, total);
    };
    step(PublicationStep::plainNews);
    updateNewsFiles(files, settings, update, [&](const NewsWorkFiles& work) {
        // The old news is read from the files the update replaces.
        auto read = settings;
        read.asciiPath = work.plainNews;
        read.ansiPath = work.colouredNews;
        buildNews(files, NewsKind::plain, read, heading, body, work.plain, work.plainMoves, copied, form);
        step(PublicationStep::colouredNews);
        buildNews(files, NewsKind::coloured, read, heading, body, work.coloured, work.colouredMoves, copied, form);
        step(PublicationStep::puttingInPlace);
    });
}

std::string bulletinPreview(Files& files, const Settings& settings, const Bulletin& bulletin, NewsKind kind,
                            const std::string& workingFolder, BodyForm form) {
    auto body = readBodyLines(files, joinPath(workingFolder, kBodyFileName));
    return bulletinBlock(kind, settings, headingFor(bulletin.subject, bulletin.date), body, form);
}

}  // namespace dezidu
