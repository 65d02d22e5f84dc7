/*
 * Answers for the ANSI news file what differs between formats (names, path, colours) and hands
 * writing and indexing to the shared buildNews and indexBulletins.
 */
#include "publish/ansi_format.hpp"

#include "config/settings.hpp"
#include "publish/news_files.hpp"
#include "publish/readers/bulletin_index.hpp"

namespace dezidu {

namespace {

class AnsiFormat : public NewsFormat {
public:
    NewsFormatId id() const override { return NewsFormatId::ansi; }
    const char* name() const override { return "ansi"; }
    const char* shownName() const override { return "ANSI"; }
    const char* title() const override { return "ANSI News File"; }
    // A reference into `settings`, not a copy: it is valid only as long as they are.
    const std::string& newsPath(const Settings& settings) const override { return settings.ansiPath; }
    const char* workFileName() const override { return "dezidu.ans"; }
    const char* newFileName() const override { return ".dezidu-ansi.new"; }
    // readBulletinInFiles fills colouredBody from the first format that says true here.
    bool carriesColours() const override { return true; }

    void writeBulletin(Files& files, const Settings& settings, const BulletinHeading& heading,
                       const NewsWriting& writing) const override {
        buildNews(files, *this, settings, heading, writing);
    }
    BulletinIndex readBulletins(std::string_view bytes, NewsTop top) const override { return indexBulletins(bytes, top); }
};

}  // namespace

const NewsFormat& ansiFormat() {
    // Made on the first call and without state; callers may keep its address.
    static const AnsiFormat format;
    return format;
}

}  // namespace dezidu
