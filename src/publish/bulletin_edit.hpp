// A bulletin written again: its subject, its body or its date changed, in both news files at
// once, every other byte of them as it was.
#pragma once

#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/machine/calendar_date.hpp"
#include "publish/news_files.hpp"
#include "publish/readers/bulletin_expiry.hpp"
#include "publish/update/news_update.hpp"

namespace dezidu {

class Files;
struct Settings;

// The bulletin to edit is no longer where it was read (another change came first): what() says so.
class BulletinMoved : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

struct BulletinEdit {
    int number = 0;             // as list numbers it, from 1
    BulletinIdentity was;       // the bulletin as it was read before the edit
    std::string subject;        // CP437
    std::vector<std::string> body;  // its lines, as the editor saves them
    // With a day: it goes on top, with this date; without: it stays in its place with its date.
    std::optional<CalendarDate> redated{};
    BodyForm form{};
};

// Bulletin `number` as the news files hold it, read in step as far as it (the files stay open
// only while they are read): each file's block of it, its body as text, and where the files
// part before it or how many bulletins they hold when they hold fewer.
struct BulletinInFiles {
    int partsAt = 0;      // the bulletin (from 1) where the files part, at or before `number`; 0: none
    std::string parting;  // where and what differs, in words (UTF-8)
    int count = 0;        // the bulletins they hold alike, when they hold fewer than `number`
    bool found = false;
    std::vector<IndexedBulletin> inEach;  // of each file: bulletin `number`
    std::vector<std::size_t> tops;        // of each file: where its first bulletin begins
    BulletinIdentity identity;            // of the first file's
    std::string body;         // of the first file, as it holds it
    std::string colouredBody;  // of the first file whose format carries colours; empty without one
};

// Reads it from the news files an update replaces when `work` is given, else from the news
// paths. A file that cannot be read throws PlatformError.
BulletinInFiles readBulletinInFiles(Files& files, NewsFormats formats, const Settings& settings, int number,
                                    const NewsWorkFiles* work = nullptr);

// The block the edit writes for the bulletin (dated `date` unless redated) into a news file of
// `format`.
std::string editedBlock(const NewsFormat& format, const Settings& settings, const BulletinEdit& edit,
                        const CalendarDate& date);

// Writes the edited bulletin into the news file of each format in one update, and the outputs
// made from them (the web page and the feed) with them (see news_update.hpp): in its
// place, or on top (below the head with head = keep) when redated; its last day in dezidu.exp
// goes with it. Gives false, writing nothing, when the bulletin stays in its place and its blocks
// come out as they are. Files out of step throw NewsFilesOutOfStep, a bulletin that is no longer
// there BulletinMoved; a failure throws PlatformError; the news files then keep their old content.
bool rewriteBulletin(Files& files, NewsFormats formats, const Settings& settings, const NewsUpdateOptions& options,
                     const BulletinEdit& edit);

}  // namespace dezidu
