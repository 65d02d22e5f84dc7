// A finding of the health check of the news files: what is wrong, in which file, at which line.
#pragma once

#include <optional>
#include <string>

#include "publish/news_format.hpp"

namespace dezidu {

enum class FindingKind {
    bulletinCount,     // one file holds a bulletin that another has not
    bulletinSubject,   // two files give a bulletin different subjects
    bulletinDate,      // ... different dates
    bulletinBody,      // ... different bodies
    unclosedBulletin,  // a bulletin's block does not close: what follows cannot be read as bulletins
    wideLine,          // a line reaches column 80, so callers' terminals wrap it
    controlByte,       // bytes callers' terminals act on, other than CR, LF, TAB and ESC
    skippedSequence,   // an ANSI sequence callers' terminals do not share (a format with colours)
    endOfFileMark,     // a byte 26 with more after it
    noLineEnd,         // the last line has no line end
    ansiInPlain,       // ANSI sequences in a format without colours, which callers see as text
    pipeCode,          // a pipe colour code (|00-|23) left as text
};

// The fixed name scripts see: "bulletin-count", "wide-line", ...
const char* findingName(FindingKind kind);

struct NewsFinding {
    NewsFormatId file = NewsFormatId::plain;
    int line = 0;       // from 1; for a finding about two files, the first file's line
    int otherLine = 0;  // for a finding about two files, the other file's line
    FindingKind kind = FindingKind::wideLine;
    std::string message;  // in words (CP437, as the files hold their text)
    std::optional<NewsFormatId> other;  // the other file of a finding about two files
    friend bool operator==(const NewsFinding&, const NewsFinding&) = default;
};

}  // namespace dezidu
