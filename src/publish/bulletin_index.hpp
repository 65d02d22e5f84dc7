// The bulletins of a news file: the blocks Dezidu wrote on top of it, each a divider line, an
// empty line, the "Subject : " and "Date    : " lines, an empty line, the body, an empty line
// and the footer, in the plain file as they are and in the ANSI file with colour sequences.
// Bulletins stand one after the other from the top of the file; the first place that does not
// begin one ends them, and what lies below is not a bulletin (news written by hand or by
// another program). Dividers and colours of any settings count, today's or earlier ones.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace dezidu {

struct IndexedBulletin {
    std::size_t offset = 0;  // of its divider line
    std::size_t length = 0;  // up to and with the line end of its footer
    int firstLine = 0;       // the divider's line number, from 1
    int lineCount = 0;       // lines of the whole block, divider to footer
    int bodyLines = 0;
    std::string subject;     // as written (CP437), without the colours in front of it
    std::string date;        // as written: MM-DD-YYYY
    friend bool operator==(const IndexedBulletin&, const IndexedBulletin&) = default;
};

struct BulletinIndex {
    std::vector<IndexedBulletin> bulletins;  // from the top of the file, newest first
    std::size_t restOffset = 0;       // where what is not a bulletin begins
    int restLine = 1;                 // and its line number
};

// Lines end at LF (a CR before it belongs to the line end); byte 26 ends the file, as it ends
// Dezidu's own reading of it.
BulletinIndex indexBulletins(std::string_view newsFile);

// True for a line of 79 positions alternating two units, the first at both ends, as the
// divider line is written (units of any length, empty ones too).
bool isDividerLine(std::string_view line);

// The line without its SGR colour sequences.
std::string withoutColours(std::string_view line);

}  // namespace dezidu
