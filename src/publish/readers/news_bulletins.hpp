// The bulletins of the news files of all formats together: read for a listing, and taken out of
// every file in one update. The files must hold the same bulletins in the same order; where they
// do not, nothing is taken out.
#pragma once

#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

#include "publish/news_format.hpp"
#include "publish/readers/bulletin_index.hpp"
#include "publish/update/news_update.hpp"

namespace dezidu {

class Files;
struct Settings;

// The news files hold different bulletins (a file edited by hand): what() says where they part.
class NewsFilesOutOfStep : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The news file of one format, read whole, and its bulletins.
struct ReadNewsFile {
    const NewsFormat* format;
    std::string bytes;
    BulletinIndex index;
};

// The news files of all formats, as far as they agree. The bulletins of the first (the plain
// file) carry their last days (see bulletin_expiry.hpp).
struct ReadNewsFiles {
    std::vector<ReadNewsFile> files;  // in the order of the formats
    int partsAt = 0;                  // the bulletin (from 1) where two files part; 0 when they agree
    std::string parting;              // where and how they part, in words (UTF-8)
};

// Where the settings have the bulletins begin: below the head with head = keep.
NewsTop newsTopOf(const Settings& settings);

// Reads the file of each format: from the news file an update replaces, when `work` is given, and
// else from the news path; named in messages as the settings name them. A file that cannot be
// read throws PlatformError.
ReadNewsFiles readNewsFiles(Files& files, NewsFormats formats, const Settings& settings,
                            const NewsWorkFiles* work = nullptr);

struct NewsBulletins {
    std::vector<IndexedBulletin> bulletins;  // of the first format's file; as far as the files agree
    int partsAt = 0;                         // the bulletin (from 1) where the files part; 0 when they agree
    std::string parting;                     // where and how they part, in words (UTF-8)
};

// Reads the news file of each format and finds their bulletins. A file that cannot be read throws
// PlatformError.
NewsBulletins readNewsBulletins(Files& files, NewsFormats formats, const Settings& settings);

// Given the bulletins of the files, newest first, the numbers (from 1) of those to take out.
using BulletinChoice = std::function<std::vector<int>(const std::vector<IndexedBulletin>&)>;

// Takes the chosen bulletins out of every news file in one update (see news_update.hpp), every
// other byte kept, and the last days of those taken out with them; returns them, returns none, changing nothing, when the choice is empty.
// Files out of step throw NewsFilesOutOfStep; the choice may throw to stop the update; in every
// case the news files keep their old content.
std::vector<IndexedBulletin> takeOutBulletins(Files& files, NewsFormats formats, const Settings& settings,
                                              const NewsUpdateOptions& options, const BulletinChoice& choose);

}  // namespace dezidu
