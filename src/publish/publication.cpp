#include "publish/publication.hpp"

#include "config/settings.hpp"
#include "platform/files/dos_path.hpp"
#include "platform/files/files.hpp"
#include "publish/news_files.hpp"
#include "publish/readers/bulletin_expiry.hpp"
#include "publish/news_formats.hpp"
#include "publish/update/news_paths.hpp"

namespace dezidu {

void publishBulletin(Files& files, const Settings& settings, const Bulletin& bulletin, PublicationProgress* progress,
                     const NewsUpdateOptions& options, BodyForm form) {
    auto step = [&](PublicationStep s) {
        if (progress) progress->stepBegins(s);
    };
    auto body = joinPath(options.workingFolder, kBodyFileName);
    auto heading = headingFor(bulletin.subject, bulletin.date);
    // The body goes only once all news files are in place.
    auto update = options;
    update.spentFiles.push_back(body);
    update.changesSideFile = bulletin.lastDay.has_value();
    auto copied = [&](std::int64_t done, std::int64_t total) {
        if (progress) progress->oldNewsCopied(done, total);
    };
    auto formats = updatedFormats();
    // The first step is told before the update waits for the lock, each later one as it begins.
    step({formats.front()->id()});
    updateNewsFiles(files, formats, settings, update, [&](const NewsWorkFiles& work) {
        for (std::size_t i = 0; i < work.size(); ++i) {
            if (i > 0) step({work[i].format->id()});
            // The old news is read from the file the update replaces.
            work[i].format->writeBulletin(files, settings, heading,
                                          {body, work[i].name, work[i].news, work[i].moves, copied, form, {},
                                           work[i].copyTold});
        }
        if (bulletin.lastDay) {
            // Its last day, under the identity the readers find it by.
            const auto& first = *formats.front();
            auto block = bulletinBlock(first, settings, heading, readBodyLines(files, body), form);
            auto expiry = BulletinExpiry::read(files, kExpiryFileName);
            expiry.setLastDay(identityOf(block, first.readBulletins(block, NewsTop::bulletins).bulletins.at(0)),
                              *bulletin.lastDay);
            expiry.write(files, sideWorkFileIn(options.workingFolder));
        }
        step({});
    });
}

std::string bulletinPreview(Files& files, const Settings& settings, const Bulletin& bulletin, const NewsFormat& format,
                            const std::string& workingFolder, BodyForm form) {
    auto body = readBodyLines(files, joinPath(workingFolder, kBodyFileName));
    return bulletinBlock(format, settings, headingFor(bulletin.subject, bulletin.date), body, form);
}

}  // namespace dezidu
