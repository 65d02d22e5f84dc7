/*
 * Lets the web page take part as a news format although its content is derived. It names the ANSI
 * format as what it is made from, and the page is then built whole from that format's news file.
 * Writing or reading single bulletins therefore has no meaning here.
 */
#include "publish/page_format.hpp"

#include <stdexcept>

#include "config/settings.hpp"
#include "publish/ansi_format.hpp"
#include "publish/readers/bulletin_index.hpp"
#include "publish/web/news_page.hpp"
#include "publish/web/page_file.hpp"

namespace dezidu {

namespace {

class PageFormat : public NewsFormat {
public:
    NewsFormatId id() const override { return NewsFormatId::page; }
    const char* name() const override { return "page"; }
    const char* shownName() const override { return "web page"; }
    const char* title() const override { return "Web Page"; }
    const std::string& newsPath(const Settings& settings) const override { return settings.htmlPath; }
    const char* workFileName() const override { return "dezidu.htm"; }
    const char* newFileName() const override { return ".dezidu-page.new"; }
    bool carriesColours() const override { return false; }

    void writeBulletin(Files&, const Settings&, const BulletinHeading&, const NewsWriting&) const override {
        // A caller has to look at madeFrom() first and use writeFrom() when it is not null; coming
        // here is a programming error.
        throw std::logic_error("the web page is made from the ANSI news, not written a bulletin at a time");
    }
    // The index is empty whatever the bytes hold, so it cannot tell whether a page has news.
    BulletinIndex readBulletins(std::string_view, NewsTop) const override { return {}; }

    const NewsFormat* madeFrom() const override { return &ansiFormat(); }
    void writeFrom(Files& files, const Settings& settings, const std::string& source,
                   const NewsWriting& writing) const override {
        // The braces fill the fields by position, so their order must follow the declaration of
        // the type.
        writePageFile(files,
                      {source, writing.workFile, writing.sendOnToDisk, writing.oldNews, writing.oldSource, writing.sourceCopy},
                      pageOptionsOf(settings));
    }
};

}  // namespace

const NewsFormat& pageFormat() {
    static const PageFormat format;
    return format;
}

}  // namespace dezidu
