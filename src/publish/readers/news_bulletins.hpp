// The bulletins of the two news files together: read for a listing, and taken out of both files in
// one update. The plain and the coloured file must hold the same bulletins in the same order;
// where they do not, nothing is taken out.
#pragma once

#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

#include "publish/readers/bulletin_index.hpp"
#include "publish/update/news_update.hpp"

namespace dezidu {

class Files;
struct Settings;

// The two news files hold different bulletins (a file edited by hand): what() says where they part.
class NewsFilesOutOfStep : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Both news files read whole, with their bulletins (those of the plain file with their last
// days), and where they part.
struct BothNewsFiles {
    std::string plain, coloured;
    BulletinIndex plainIndex, colouredIndex;
    int partsAt = 0;
    std::string parting;
};

// Reads both news files of the settings and the last days of their bulletins. A file that cannot
// be read throws PlatformError.
BothNewsFiles readBothNewsFiles(Files& files, const Settings& settings);

struct NewsBulletins {
    std::vector<IndexedBulletin> bulletins;  // of the plain file; as far as the files agree
    int partsAt = 0;                         // the bulletin (from 1) where the files part; 0 when they agree
    std::string parting;                     // where and how they part, in words (UTF-8)
};

// Where the settings have the bulletins begin: below the head with head = keep.
NewsTop newsTopOf(const Settings& settings);

// Reads both news files of the settings and finds their bulletins. A file that cannot be read
// throws PlatformError.
NewsBulletins readNewsBulletins(Files& files, const Settings& settings);

// Given the bulletins of both files, newest first, the numbers (from 1) of those to take out.
using BulletinChoice = std::function<std::vector<int>(const std::vector<IndexedBulletin>&)>;

// Takes the chosen bulletins out of both news files in one update (see news_update.hpp), every
// other byte kept, and the last days of those taken out out of dezidu.exp; returns them, or returns none, changing nothing, when the choice is empty.
// Files out of step throw NewsFilesOutOfStep; the choice may throw to stop the update; in every
// case the news files keep their old content.
std::vector<IndexedBulletin> takeOutBulletins(Files& files, const Settings& settings,
                                              const NewsUpdateOptions& options, const BulletinChoice& choose);

}  // namespace dezidu
