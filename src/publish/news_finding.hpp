// A finding of the health check of the news files: what is wrong, in which file, at which line.
#pragma once

#include <string>

namespace dezidu {

enum class NewsFile { plain, ansi, both };

enum class FindingKind {
    bulletinCount,     // one file holds a bulletin that the other has not
    bulletinSubject,   // the two files give a bulletin different subjects
    bulletinDate,      // ... different dates
    bulletinBody,      // ... different bodies
    unclosedBulletin,  // a bulletin's block does not close: what follows cannot be read as bulletins
    wideLine,          // a line reaches column 80, so callers' terminals wrap it
    controlByte,       // bytes callers' terminals act on, other than CR, LF, TAB and ESC
    skippedSequence,   // an ANSI sequence callers' terminals do not share (ANSI file)
    endOfFileMark,     // a byte 26 with more after it
    noLineEnd,         // the last line has no line end
    ansiInPlain,       // ANSI sequences in the plain file, which callers see as text
};

// The fixed name scripts see: "bulletin-count", "wide-line", ...
const char* findingName(FindingKind kind);

struct NewsFinding {
    NewsFile file = NewsFile::plain;
    int line = 0;      // from 1; for a finding about both files, the plain file's line
    int ansiLine = 0;  // for a finding about both files, the ANSI file's line
    FindingKind kind = FindingKind::wideLine;
    std::string message;  // in words (CP437, as the files hold their text)
    friend bool operator==(const NewsFinding&, const NewsFinding&) = default;
};

}  // namespace dezidu
