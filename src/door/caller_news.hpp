// One news file as a caller gets it, read as a stream: where each bulletin's block lies in it,
// with the identity that the marks of what a caller has seen keep for it, and the bytes of each
// block read from the file as they go out. Only a few pieces of the file are held at a time.
#pragma once

#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "platform/machine/calendar_date.hpp"

namespace dezidu {

class ByteSource;
class FileReader;
class Files;
class NewsFormat;
struct Settings;
enum class NewsTop;

struct CallerBulletin {
    std::size_t offset = 0;  // of its block in the file: divider line to footer line end
    std::size_t length = 0;
    CalendarDate date;
    std::string identity;    // see bulletinIdentity
};

class CallerNews {
public:
    // Opens the news file of `format` under the news folders' shared lock (waiting while an
    // update runs) and reads it through once there, so that a file that cannot be read throws
    // PlatformError before anything is shown. The lock is let go at once, so that a caller reading
    // for minutes holds up none; the file stays open, and since an update puts a new file in
    // place of a news file and never writes into the old one, every later reading of it finds
    // what was read under the lock.
    CallerNews(Files& files, const NewsFormat& format, const Settings& settings);
    ~CallerNews();
    CallerNews(const CallerNews&) = delete;
    CallerNews& operator=(const CallerNews&) = delete;

    // Reads the bulletins from the top of the file, as the format reads them, and hands each on
    // in order (newest first) until `visit` returns false.
    void forEachBulletin(const std::function<bool(const CallerBulletin&)>& visit);
    // The bytes of the block of `bulletin`, as a source of their own.
    std::unique_ptr<ByteSource> block(const CallerBulletin& bulletin);

private:
    std::unique_ptr<FileReader> file_;
    NewsTop top_;
};

// The same bulletin in either news file gets the same identity, whatever its place in the file:
// its date and a digest of its subject and body with the colour sequences and CRs taken out.
// "20261226-" and 16 hexadecimal digits.
std::string bulletinIdentity(const CalendarDate& date, std::string_view subject, std::string_view body);

}  // namespace dezidu
