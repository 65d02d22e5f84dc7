#include "door/caller_news.hpp"

#include <cstdint>
#include <cstdio>

#include "platform/files/files.hpp"
#include "platform/files/host_file.hpp"
#include "publish/news_format.hpp"
#include "publish/readers/bulletin_index.hpp"
#include "publish/readers/digest.hpp"
#include "publish/update/news_lock.hpp"
#include "publish/update/news_update.hpp"
#include "publish/readers/news_bulletins.hpp"

namespace dezidu {

namespace {

// The digest without CR bytes: a file whose line ends were changed keeps its bulletins' identities.
class LineEndFreeDigest {
public:
    void add(std::string_view bytes) {
        for (unsigned char byte : bytes)
            if (byte != '\r') digest_.addByte(byte);
    }
    std::uint64_t value() const { return digest_.value(); }

private:
    Digest digest_;
};

}  // namespace

std::string bulletinIdentity(const CalendarDate& date, std::string_view subject, std::string_view body) {
    LineEndFreeDigest digest;
    digest.add(withoutColours(subject));
    digest.add(std::string_view("\n", 1));
    digest.add(withoutColours(body));
    char text[40];
    std::snprintf(text, sizeof text, "%04d%02d%02d-%016llx", date.year % 10000, date.month % 100, date.day % 100,
                  static_cast<unsigned long long>(digest.value()));
    return text;
}

CallerNews readCallerNews(Files& files, const NewsFormat& format, const Settings& settings) {
    CallerNews news;
    {
        // Read as the other readers read, under the news folders' shared lock: never in the midst
        // of an update. It is let go at once, so that a caller reading for minutes holds up none.
        const NewsFormat* formats[] = {&format};
        auto reading = lockForReading(files, formats, settings);
        news.bytes = readRegularHostFile(files.fileSystem(), files.hostPath(format.newsPath(settings)), format.newsPath(settings));
    }
    auto index = format.readBulletins(news.bytes, newsTopOf(settings));
    news.bulletins.reserve(index.bulletins.size());
    for (const auto& b : index.bulletins) {
        CallerBulletin bulletin;
        bulletin.offset = b.offset;
        bulletin.length = b.length;
        bulletin.date = b.date;
        bulletin.identity = bulletinIdentity(b.date, b.subject, std::string_view(news.bytes).substr(b.bodyOffset, b.bodyLength));
        news.bulletins.push_back(std::move(bulletin));
    }
    return news;
}

}  // namespace dezidu
