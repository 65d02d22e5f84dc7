// The two news files read in step: the bulletin of each file at a time, compared as they are
// read (subject, date, and the body line by line), so that only a few lines of each are held
// however large the files are. List, remove, trim and the health check read them this one way.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "publish/bulletin_index.hpp"
#include "publish/news_finding.hpp"

namespace dezidu {

// The names the findings give the files (CP437, shown), and whether each is there at all: a
// missing file reads as one without bulletins.
struct NewsPairNames {
    std::string plain = "the plain file", ansi = "the ANSI file";
    bool plainMissing = false, ansiMissing = false;
};

struct BulletinPair {
    int number = 0;                          // from 1, newest first
    const IndexedBulletin* plain = nullptr;  // null when that file holds no bulletin `number`
    const IndexedBulletin* ansi = nullptr;
    bool plainUnclosed = false, ansiUnclosed = false;  // its block does not close
    // What differs between the two (the first bulletin that only one file holds counts), and
    // each block that does not close; empty when both files hold this bulletin alike.
    std::vector<NewsFinding> differences;
};

struct PairEnd {
    int plainBulletins = 0, ansiBulletins = 0;  // read, closed or not
    std::size_t plainRest = 0, ansiRest = 0;    // where each file's rest begins
    int plainRestLine = 1, ansiRestLine = 1;
    bool stopped = false;  // the visitor stopped the reading
};

// Reads the bulletins of both files in step and hands each pair on, until `visit` returns false
// or neither file holds another.
PairEnd readInStep(LineReader& plain, LineReader& ansi, const NewsPairNames& names,
                   const std::function<bool(const BulletinPair&)>& visit);

// "bulletin 2 ("New modem" of 1995-11-02)": a bulletin as the findings name it (CP437).
std::string bulletinWords(int number, const IndexedBulletin& bulletin);
// The finding of a bulletin whose block does not close.
std::string unclosedWords(int number, const IndexedBulletin& bulletin);

}  // namespace dezidu
