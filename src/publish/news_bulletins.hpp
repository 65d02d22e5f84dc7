// The bulletins of the two news files together: read for a listing, and taken out of both files in
// one update. The plain and the coloured file must hold the same bulletins in the same order;
// where they do not, or where a bulletin's block does not close, nothing is taken out. Both files
// are read in step (see news_pair.hpp), so that only a few lines of each are held; a news file that
// does not exist yet holds no bulletins.
#pragma once

#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

#include "publish/bulletin_index.hpp"
#include "publish/news_pair.hpp"
#include "publish/news_update.hpp"

namespace dezidu {

class Files;
struct Settings;

// The two news files hold different bulletins, or one cannot be read as bulletins (a file
// edited by hand): what() says where and what differs.
class NewsFilesOutOfStep : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

struct NewsBulletins {
    int bulletins = 0;    // handed on: as far as the files agree
    int partsAt = 0;      // the bulletin (from 1) where the files disagree; 0 when they agree
    std::string parting;  // where and what differs, in words (UTF-8)
    bool noFiles = false;  // neither news file exists yet
};

// The words that refuse files out of step, from the first of a pair's differences (UTF-8).
std::string partingWords(const NewsFinding& difference, const NewsPairNames& names);

// Reads both news files of the settings and hands on each bulletin they agree on, in order,
// numbered from 1 (the plain file's). A file that cannot be read throws PlatformError.
NewsBulletins readNewsBulletins(Files& files, const Settings& settings,
                                const std::function<void(int number, const IndexedBulletin&)>& each = {});

// Which bulletins to take out: asked of each bulletin in order; then told how many there are,
// where it may throw to stop before anything is changed.
struct BulletinChoice {
    std::function<bool(int number, const IndexedBulletin&)> take;
    std::function<void(int bulletins)> counted;
};

// Takes the chosen bulletins out of both news files in one update (see news_update.hpp), every
// other byte kept: one pass in step over both files finds them, a second copies the bytes kept
// into the working files. Once both news files are in place, `taken` is told each bulletin taken
// out (read again from the old plain file). Returns how many were taken out; none, changing
// nothing, when none was chosen. Files out of step throw NewsFilesOutOfStep; in every failure
// the news files keep their old content.
int takeOutBulletins(Files& files, const Settings& settings, const NewsUpdateOptions& options,
                     const BulletinChoice& choose,
                     const std::function<void(int number, const IndexedBulletin&)>& taken = {});

}  // namespace dezidu
