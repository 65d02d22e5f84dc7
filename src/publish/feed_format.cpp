/*
 * Supplies the updater with a news format whose output is derived from the ANSI news instead of
 * being written bulletin by bulletin. The object has no state, so one shared instance serves each
 * caller. A non-null madeFrom() tells an update to build the ANSI file first and then hand its new
 * copy to writeFrom().
 */
#include "publish/feed_format.hpp"

#include <stdexcept>

#include "config/settings.hpp"
#include "publish/ansi_format.hpp"
#include "publish/readers/bulletin_index.hpp"
#include "publish/web/news_feed.hpp"
#include "platform/machine/calendar_date.hpp"
#include "publish/web/web_file.hpp"

namespace dezidu {

namespace {

class FeedFormat : public NewsFormat {
public:
    NewsFormatId id() const override { return NewsFormatId::feed; }
    const char* name() const override { return "feed"; }
    const char* shownName() const override { return "feed"; }
    const char* title() const override { return "Atom Feed"; }
    const std::string& newsPath(const Settings& settings) const override { return settings.feedPath; }
    const char* workFileName() const override { return "dezidu.xml"; }
    const char* newFileName() const override { return ".dezidu-feed.new"; }
    bool carriesColours() const override { return false; }

    // Callers have to test madeFrom() before choosing a writer; arriving here means that test was
    // left out, hence a logic_error.
    void writeBulletin(Files&, const Settings&, const BulletinHeading&, const NewsWriting&) const override {
        throw std::logic_error("the feed is made from the ANSI news, not written a bulletin at a time");
    }
    BulletinIndex readBulletins(std::string_view, NewsTop) const override { return {}; }

    const NewsFormat* madeFrom() const override { return &ansiFormat(); }
    void writeFrom(Files& files, const Settings& settings, const std::string& source,
                   const NewsWriting& writing) const override {
        writeWebFile(files, source, writing.workFile, writing.sendOnToDisk, [&](const NewsOpener& ansi, const auto& out) {
            // The local day is read when the callback runs, so identical news can yield different
            // feed options on another day.
            writeNewsFeed(ansi, feedOptionsOf(settings, localToday()), out);
        });
    }
};

}  // namespace

const NewsFormat& feedFormat() {
    // Built on the first call and kept until the program ends, so the returned reference stays
    // valid.
    static const FeedFormat format;
    return format;
}

}  // namespace dezidu
