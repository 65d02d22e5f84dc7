// The bulletins of a news file: the blocks Dezidu wrote on top of it. Each is a divider line, an
// empty line, the "Subject : " and "Date    : " lines, an empty line, the body (one line or
// more), an empty line and the footer line; in the coloured file the same with colour sequences.
// Bulletins stand one after the other from the top of the file; the first place that does not
// begin one ends them, and what lies from there on is not a bulletin (news written by hand or by
// another program, and whatever follows a byte 26). A divider of any units and colours of any
// settings count, not only today's. A block that begins as a bulletin and never closes (its
// footer is gone) is no hand-made text: from its divider on, the file cannot be read as bulletins.
#pragma once

#include <array>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/machine/calendar_date.hpp"
#include "publish/readers/line_reader.hpp"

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

// Where the bulletins of a news file begin: at its top, or, with `head`, below the text that
// stands above the first bulletin's heading (a logo, a standing notice), which belongs to none. A
// file with a head and no bulletin is all head, up to a byte 26.
enum class NewsTop { bulletins, head };

// Reads the bulletins of one file from its lines, a step at a time: a bulletin's heading, each
// of its body lines, and its footer; a block that does not close; the rest of the file.
class BulletinScanner {
public:
    enum class Step {
        bulletin,  // a bulletin begins: bulletin() holds its heading
        bodyLine,  // bodyLine() is the next line of its body
        footer,    // it ends: bulletin() is whole
        unclosed,  // it never closes: another bulletin begins or the file ends first; the scan
                   // goes on with what follows its body
        rest,      // no bulletin begins here: restOffset() and restLine() tell where; again
                   // from then on
    };

    explicit BulletinScanner(LineReader& lines, NewsTop top = NewsTop::bulletins);

    Step next();
    const IndexedBulletin& bulletin() const { return bulletin_; }
    const NewsLine& bodyLine() const { return *bodyLine_; }
    std::size_t restOffset() const { return restOffset_; }
    int restLine() const { return restLine_; }
    // The line after the last body line read, where the body of the bulletin ended.
    int bodyEndLine() const { return bodyEndLine_; }
    // The bytes of the head above the bulletins, once the first step is taken.
    std::size_t headLength() const { return headLength_; }

private:
    static constexpr std::size_t kAhead = 6;

    void lookAhead(std::size_t count);
    const NewsLine& ahead(std::size_t i) const { return ring_[(head_ + i) % kAhead]; }
    const NewsLine& take();
    bool headerAhead();
    Step begin();
    Step inBody();

    LineReader& lines_;
    bool inHead_;
    std::size_t headLength_ = 0;
    std::array<NewsLine, kAhead> ring_;
    std::size_t head_ = 0, count_ = 0;
    bool linesDone_ = false;
    int lastLine_ = 0;  // of the last line taken
    bool inBody_ = false, done_ = false;
    IndexedBulletin bulletin_;
    const NewsLine* bodyLine_ = nullptr;
    std::size_t restOffset_ = 0;
    int restLine_ = 1;
    int bodyEndLine_ = 0;
};

struct BulletinIndex {
    std::vector<IndexedBulletin> bulletins;  // from the top of the file (or the head), newest first
    std::size_t headLength = 0;              // the bytes of the head above them
    std::size_t restOffset = 0;              // where what is not a bulletin begins
    int restLine = 1;                        // and its line number
    // The line of a block that begins a bulletin and does not close, where the rest begins; 0
    // when the rest is text of another kind.
    int unclosedLine = 0;
};

// The bulletins of a file held in memory.
BulletinIndex indexBulletins(std::string_view newsFile, NewsTop top = NewsTop::bulletins);

// True for a line of 79 positions alternating two units, the first at both ends, as the divider
// line is written: units of any length (colour sequence and divider text), empty ones too.
bool isDividerLine(std::string_view line);

// The subject and the date of a bulletin's heading, from the texts of its divider, subject and
// date lines (whole lines without their line ends), if they are one's. (The lines between them
// and after them are empty.)
struct HeadingText {
    std::string_view subject;
    CalendarDate date;
};
std::optional<HeadingText> headingOf(std::string_view divider, std::string_view subject, std::string_view date);

// True for the text of a footer line (colours before it aside).
bool isFooterText(std::string_view line);

// The two units of such a line (the shortest first unit that makes it one), if it is one.
struct DividerUnits {
    std::string_view first, second;
};
std::optional<DividerUnits> dividerUnits(std::string_view line);

// Where the first bulletin header at or after `from` (a line's start) begins: the offset of its
// divider line, whether a footer closes its block or not. None before byte 26 or the end.
std::optional<std::size_t> nextHeader(std::string_view newsFile, std::size_t from);
// The same read from `lines` on: the divider line of the first header (its offset and number as
// `lines` count them). None before byte 26 or the end.
std::optional<NewsLine> nextHeaderIn(LineReader& lines);

// The text without its SGR sequences (ESC [ digits and semicolons m).
std::string withoutColours(std::string_view text);

// Where two news files that should hold the same bulletins part, if they do: the number
// (from 1) of the first bulletin that differs, or that one file has and the other has not.
// 0 when they hold the same bulletins (subject, date and body, colours aside) in the same order.
int firstDifferingBulletin(std::string_view oneFile, const BulletinIndex& one, std::string_view otherFile,
                           const BulletinIndex& other);

// Where the SGR sequences at the start of `text` end.
std::size_t skipColours(std::string_view text, std::size_t at = 0);

}  // namespace dezidu
