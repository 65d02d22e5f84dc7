// The bulletins of a news file: the blocks Dezidu wrote on top of it. Each is a divider line, an
// empty line, the "Subject : " and "Date    : " lines, an empty line, the body (one line or
// more), an empty line and the footer line; in a file with colours the same with colour sequences.
// Bulletins stand one after the other from the top of the file; the first place that does not
// begin one ends them, and what lies from there on is not a bulletin (news written by hand or by
// another program, and whatever follows a byte 26). A divider of any units and colours of any
// settings count, not only today's.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/machine/calendar_date.hpp"

namespace dezidu {

// One bulletin found in a news file. Lines end at LF (a CR right before it belongs to the line
// end); offsets and lengths are in bytes of the file.
struct IndexedBulletin {
    std::size_t offset = 0;      // of its divider line
    std::size_t length = 0;      // from there up to and with the line end of its footer
    int firstLine = 0;           // the divider's line number, counted from 1
    int lineCount = 0;           // lines of the whole block, divider to footer
    std::size_t bodyOffset = 0;  // of its first body line
    std::size_t bodyLength = 0;  // the body lines with their line ends
    int bodyLines = 0;
    std::string subject;         // as written (CP437), without the colour sequences around it
    CalendarDate date;           // the date of its "Date    : " line, written MM-DD-YYYY
    // Its last day, when the reader of both news files found one in dezidu.exp (see
    // bulletin_expiry.hpp); none: it never expires. The index of one file alone leaves it unset.
    std::optional<CalendarDate> lastDay{};
    friend bool operator==(const IndexedBulletin&, const IndexedBulletin&) = default;
};

struct BulletinIndex {
    std::vector<IndexedBulletin> bulletins;  // from the top of the file (or the head), newest first
    std::size_t headLength = 0;              // the bytes of the head above them
    std::size_t restOffset = 0;              // where what is not a bulletin begins
    int restLine = 1;                        // and its line number
};

// Where the bulletins of a news file begin: at its top, or, with `head`, below the text that
// stands above the first bulletin (a logo, a standing notice), which belongs to none. A file with
// a head and no bulletin is all head, up to a byte 26.
enum class NewsTop { bulletins, head };

BulletinIndex indexBulletins(std::string_view newsFile, NewsTop top = NewsTop::bulletins);

// True for a line of 79 positions alternating two units, the first at both ends, as the divider
// line is written: units of any length (colour sequence and divider text), empty ones too.
bool isDividerLine(std::string_view line);

// The two units of such a line (the shortest first unit that makes it one), if it is one.
struct DividerUnits {
    std::string_view first, second;
};
std::optional<DividerUnits> dividerUnits(std::string_view line);

// Where the first bulletin header at or after `from` (a line's start) begins: the offset of its
// divider line, whether a footer closes its block or not. None before byte 26 or the end.
std::optional<std::size_t> nextHeader(std::string_view newsFile, std::size_t from);

// The text without its SGR sequences (ESC [ digits and semicolons m).
std::string withoutColours(std::string_view text);

// Where two news files that should hold the same bulletins part, if they do: the number
// (from 1) of the first bulletin that differs, or that one file has and the other has not.
// 0 when they hold the same bulletins (subject, date and body, colours aside) in the same order.
int firstDifferingBulletin(std::string_view oneFile, const BulletinIndex& one, std::string_view otherFile,
                           const BulletinIndex& other);

}  // namespace dezidu
