// The bulletins of one news file read at the speed of its bytes, for the files read in step: the
// lines are found in a large read buffer and never copied, a divider is told by its period, and a
// body is summed up in a digest of its text as the step reading compares bodies (each line
// without its colours, with its line end). It finds what BulletinScanner finds, bulletin for
// bulletin, as long as the file holds closed bulletins; it stops at the rest of the file (where no
// bulletin begins) and at the first place it cannot vouch for: a block that does not close, a
// line longer than the scanner keeps (NewsLine::kKept), a body line whose colours stand between a
// CR and its LF. From such a place on, the careful reading (BulletinScanner) is the one to ask.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include "publish/readers/bulletin_expiry.hpp"
#include "publish/readers/bulletin_index.hpp"
#include "publish/readers/digest.hpp"
#include "publish/readers/text_digest.hpp"

namespace dezidu {

class ByteSource;

struct QuickBulletin {
    IndexedBulletin bulletin;
    std::uint64_t body = 0;     // digest of the body: two bodies alike have the same
    BulletinIdentity identity;  // when asked for (see bulletin_expiry.hpp)
};

// A part of a file, for a reading split among threads (quick_feeds.hpp): the bulletins that begin
// before `bound`, read from `from` on, where the bytes given begin.
struct QuickPart {
    static constexpr std::size_t kNoBound = static_cast<std::size_t>(-1);

    std::size_t from = 0;
    int line = 1;  // the number of the line that begins at `from`
    // `from` may be anywhere: the reading begins at the first heading of a line that begins
    // after `from` (its line counted as 1), as if the bytes before were a head.
    bool seeking = false;
    std::size_t bound = kNoBound;
    std::size_t readPiece = 256 * 1024;  // the bytes asked for at a time
};

class QuickBulletins {
public:
    // Reads `bytes` from where it stands (at `part.from`). `identities`: work out each bulletin's
    // identity.
    QuickBulletins(ByteSource& bytes, NewsTop top, bool identities, const QuickPart& part = {});

    // The next closed bulletin; false where the reading stops.
    bool next(QuickBulletin& bulletin);
    // Where it stopped: at the rest of the file (true), or at a place it cannot vouch for.
    bool atRest() const { return atRest_; }
    // Where it stopped: at the bound, at(), line() being where the next bulletin begins.
    bool atBound() const { return atBound_; }
    // Whether it found a place where a bulletin may begin (a reading that seeks may not); the
    // stops at the rest or at a place it cannot vouch for are then at a bulletin's start, at().
    bool anchored() const { return anchored_; }
    std::size_t at() const { return at_; }
    int line() const { return line_; }

private:
    struct Line {
        std::size_t offset = 0, textEnd = 0, next = 0;  // in the file; the text ends before CR LF
        bool empty() const { return textEnd == offset; }
    };
    enum class Found { line, none, tooLong };

    // The line that begins at `at`, whole in the buffer, which keeps every byte from `keep` on.
    Found find(std::size_t at, std::size_t keep, Line& line);
    void refill(std::size_t keep);
    std::size_t bufferEnd() const;
    std::string_view text(const Line& line) const;
    // Whether a heading begins with the line at `at` (its five lines kept from there on).
    std::optional<HeadingText> headingAt(std::size_t at, Line (&lines)[5]);
    std::optional<HeadingText> headingFrom(Line (&lines)[5], int& found);
    bool skipHead();
    bool passToHeading(std::size_t at, int number, std::size_t bound);
    bool seekHeading();
    bool passPlainLines(Line& line, Line& after, int& number, int& bodyLines);
    bool stop(bool atRest);
    void digestBody(std::size_t upTo);
    void addBodyText(std::string_view text);

    ByteSource& bytes_;
    bool identities_;
    bool inHead_;
    std::vector<char> buffer_;
    std::size_t bufferStart_ = 0;  // the file offset of buffer_[0]
    std::size_t have_ = 0;         // bytes in the buffer
    std::size_t limit_;            // where the lines end (byte 26 or the end), once known
    bool sourceDone_ = false;
    std::size_t at_ = 0;  // where the next bulletin begins
    int line_ = 1;        // and its line number
    bool stopped_ = false, atRest_ = false;
    bool seeking_;
    std::size_t bound_;
    std::size_t readPiece_;
    bool atBound_ = false, anchored_;

    // The body being read: digested up to `digestedTo_`, colours aside.
    bool inBody_ = false;
    std::size_t digestedTo_ = 0;
    TextDigest body_;
    Digest identity_;
    char lastByte_ = '\n';  // the last byte of the body's text without its colours
    bool unsure_ = false;   // a colour sequence between a CR and an LF
};

}  // namespace dezidu
