// The news files of all formats read in step: the bulletin of each file at a time, compared with
// the first file's as they are read (subject, date, and the body line by line), so that only a
// few lines of each are held however large the files are. List, remove, trim, post's own look
// and the health check read the files this one way.
#pragma once

#include <functional>
#include <span>
#include <string>
#include <vector>

#include "publish/readers/bulletin_expiry.hpp"
#include "publish/readers/bulletin_index.hpp"
#include "publish/readers/news_finding.hpp"

namespace dezidu {

class LineReader;

// One file as the findings name it (CP437, shown), and whether it is there at all: a missing
// file reads as one without bulletins.
struct SteppedFile {
    NewsFormatId format = NewsFormatId::plain;
    std::string name;
    bool missing = false;
    LineReader* lines = nullptr;
};

struct SteppedOptions {
    NewsTop top = NewsTop::bulletins;  // where the bulletins begin in each file
    bool identities = false;           // work out each bulletin's identity in the first file
};

struct BulletinRow {
    int number = 0;  // from 1, newest first
    // Of each file, in the order of the files: null when it holds no bulletin `number`.
    std::vector<const IndexedBulletin*> bulletins;
    std::vector<bool> unclosed;  // its block does not close
    // What differs from the first file (the first bulletin that only some files hold counts),
    // and each block that does not close; empty when every file holds this bulletin alike.
    std::vector<NewsFinding> differences;
    // The identity of the first file's bulletin (see bulletin_expiry.hpp), when asked for.
    BulletinIdentity identity;
};

struct StepEnd {
    std::vector<int> bulletins;  // of each file, read, closed or not
    bool stopped = false;        // the visitor stopped the reading
};

// Reads the bulletins of the files in step and hands each row on, until `visit` returns false or
// no file holds another. Files read from their start whose bytes no one watches are read
// quickly, each on a thread of its own (quick_feeds.hpp), as far as they agree: `visit` leaves
// the file system alone, or asks it only under a lock the sources' reads take (kept_copy.hpp).
StepEnd readInStep(std::span<const SteppedFile> files, const SteppedOptions& options,
                   const std::function<bool(const BulletinRow&)>& visit);

// "bulletin 2 ("New modem" of 1995-11-02)": a bulletin as the findings name it (CP437).
std::string bulletinWords(int number, const IndexedBulletin& bulletin);
// The finding of a bulletin whose block does not close.
std::string unclosedWords(int number, const IndexedBulletin& bulletin);

}  // namespace dezidu
