// The bulletins of the news files of all formats together: read for a listing, and taken out of
// every file in one update. The files must hold the same bulletins in the same order; where they
// do not, or where a bulletin's block does not close, nothing is taken out. The files are read in
// step (see bulletins_in_step.hpp), so that only a few lines of each are held; a news file that
// does not exist yet holds no bulletins.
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

// The news files hold different bulletins, or one cannot be read as bulletins (a file edited by
// hand): what() says where, and what differs.
class NewsFilesOutOfStep : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Where the settings have the bulletins begin: below the head with head = keep.
NewsTop newsTopOf(const Settings& settings);

struct NewsBulletins {
    int bulletins = 0;     // handed on: as far as the files agree
    int partsAt = 0;       // the bulletin (from 1) where the files disagree; 0 when they agree
    std::string parting;   // where and what differs, in words (UTF-8)
    bool noFiles = false;  // no news file exists yet
};

// Reads the news file of each format and hands on each bulletin they agree on, in order,
// numbered from 1 (the first format's), with its last day: from the news files an update
// replaces when `work` is given, else from the news paths. A file that cannot be read throws
// PlatformError.
NewsBulletins readNewsBulletins(Files& files, NewsFormats formats, const Settings& settings,
                                const std::function<void(int number, const IndexedBulletin&)>& each = {},
                                const NewsWorkFiles* work = nullptr);

// Which bulletins to take out: asked of each bulletin in order; then told how many there are,
// where it may throw to stop before anything is changed.
struct BulletinChoice {
    std::function<bool(int number, const IndexedBulletin&)> take;
    std::function<void(int bulletins)> counted;
    // Most bulletins are likely to go (as all below the newest few): the files are then read in
    // parts on several threads where the file system takes calls at once, and the few bytes
    // kept copied after; else the bytes kept are copied as a reading in order passes them.
    bool takesMost = false;
};

// Takes the chosen bulletins out of every news file in one update (see news_update.hpp), every
// other byte kept: one pass in step over the files finds them and copies the bytes kept into
// the working files as it passes them (kept_copy.hpp); where that reading starts over or runs too
// far ahead, a second pass copies them. Once the news files are in place, `taken` is told each bulletin taken
// out (its number, date and subject, put aside in a temporary file beyond the first MiB of them). The last days of those taken out go with
// them (the side file changes in the same update). Returns how many were taken out; none,
// changing nothing, when none was chosen. Files out of step throw NewsFilesOutOfStep; in every
// failure the news files keep their old content.
int takeOutBulletins(Files& files, NewsFormats formats, const Settings& settings, const NewsUpdateOptions& options,
                     const BulletinChoice& choose,
                     const std::function<void(int number, const IndexedBulletin&)>& taken = {});

}  // namespace dezidu
