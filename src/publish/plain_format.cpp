/*
 * Ties the plain news file to the shared building and indexing functions: the settings give its
 * path, and a bulletin is written by the common builder, which is handed this format. Unlike a
 * derived format, it can be read back into bulletins.
 */
#include "publish/plain_format.hpp"

#include "config/settings.hpp"
#include "publish/news_files.hpp"
#include "publish/readers/bulletin_index.hpp"

namespace dezidu {

namespace {

class PlainFormat : public NewsFormat {
public:
    NewsFormatId id() const override { return NewsFormatId::plain; }
    const char* name() const override { return "plain"; }
    const char* shownName() const override { return "plain"; }
    const char* title() const override { return "ASCII News File"; }
    const std::string& newsPath(const Settings& settings) const override { return settings.asciiPath; }
    const char* workFileName() const override { return "dezidu.asc"; }
    const char* newFileName() const override { return ".dezidu-plain.new"; }
    bool carriesColours() const override { return false; }

    void writeBulletin(Files& files, const Settings& settings, const BulletinHeading& heading,
                       const NewsWriting& writing) const override {
        // Passing *this lets the shared builder ask this object for what is particular to the
        // plain file.
        buildNews(files, *this, settings, heading, writing);
    }
    BulletinIndex readBulletins(std::string_view bytes, NewsTop top) const override { return indexBulletins(bytes, top); }
};

}  // namespace

const NewsFormat& plainFormat() {
    // Made at the first call and kept until the program ends, so callers may hold its address.
    static const PlainFormat format;
    return format;
}

}  // namespace dezidu
