// Publishing one bulletin through the file layer alone, with no screen: the news paths checked,
// the news file of each format built in its working file and all put in place of the news files. The full-screen
// composition, the command line, the tests and the benchmarks all publish through it.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "platform/machine/calendar_date.hpp"
#include "publish/news_format.hpp"
#include "publish/update/news_update.hpp"

namespace dezidu {

class Files;
struct Settings;

// A step of a publication: building the news file of each format in the order of the formats,
// then putting them in place.
struct PublicationStep {
    std::optional<NewsFormatId> building;  // the format being built; none: putting in place
    friend bool operator==(const PublicationStep&, const PublicationStep&) = default;
};

// Told of each step as it begins, so that whoever runs the publication can show how far it is.
class PublicationProgress {
public:
    virtual ~PublicationProgress() = default;
    virtual void stepBegins(PublicationStep step) = 0;
    // How much of the old news the step that builds a news file has copied: bytes so far, and in all.
    virtual void oldNewsCopied(std::int64_t done, std::int64_t total) {
        (void)done;
        (void)total;
    }
};

// The bulletin whose body lies in dezidu.tmp (kBodyFileName) of the update's working folder, as
// the editor saved it.
struct Bulletin {
    std::string subject;
    CalendarDate date;
    // The last day it is shown (kept in dezidu.exp, see bulletin_expiry.hpp); none: it never expires.
    std::optional<CalendarDate> lastDay{};
};

// Publishes `bulletin` on top of the news files of `settings`: an update of the news files of all
// formats (see news_update.hpp). A failure throws PlatformError; the news files then hold their whole old content.
void publishBulletin(Files& files, const Settings& settings, const Bulletin& bulletin,
                     PublicationProgress* progress = nullptr, const NewsUpdateOptions& options = {},
                     BodyForm form = {});

// The block that publishing `bulletin` would put on top of the news file of `format`, byte for
// byte, with the body in `workingFolder`; nothing is written.
std::string bulletinPreview(Files& files, const Settings& settings, const Bulletin& bulletin, const NewsFormat& format,
                            const std::string& workingFolder, BodyForm form = {});

}  // namespace dezidu
