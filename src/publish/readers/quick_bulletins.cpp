#include "publish/readers/quick_bulletins.hpp"

#include <algorithm>
#include <bit>
#include <cstring>

#include "platform/files/file_reader.hpp"
#include "platform/files/files.hpp"
#include "publish/readers/bulletin_block.hpp"
#include "publish/readers/line_reader.hpp"

namespace dezidu {

namespace {

// The buffer holds the lines a decision looks at (six at most, each of NewsLine::kKept bytes at
// most) and a piece read ahead; it grows up to its size as a file needs it.
constexpr std::size_t kBufferSize = 1024 * 1024;
constexpr std::size_t kNoLimit = static_cast<std::size_t>(-1);

std::uint64_t word(const unsigned char* data) {
    std::uint64_t w;
    std::memcpy(&w, data, sizeof w);
    return w;
}

// The first LF from `from` on, before `end`; null when there is none. Lines of news are short:
// their first bytes are searched a word at a time, in place, the rest by memchr.
const char* nextLineFeed(const char* from, const char* end) {
    if constexpr (std::endian::native == std::endian::little) {
        constexpr std::uint64_t kLow7 = 0x7F7F7F7F7F7F7F7Full, kLineFeeds = 0x0A0A0A0A0A0A0A0Aull;
        for (int words = 0; words < 6 && end - from >= 8; ++words, from += 8) {
            std::uint64_t x = word(reinterpret_cast<const unsigned char*>(from)) ^ kLineFeeds;
            std::uint64_t zeros = ~(((x & kLow7) + kLow7) | x) & ~kLow7;  // the top bit of each byte that was an LF
            if (zeros != 0) return from + (std::countr_zero(zeros) >> 3);
        }
    }
    if (from >= end) return nullptr;  // an empty stretch, perhaps of a buffer not yet made
    return static_cast<const char*>(std::memchr(from, '\n', static_cast<std::size_t>(end - from)));
}

// Whether `line` holds `label` after the colours it begins with.
bool startsLabelled(std::string_view line, std::string_view label) {
    return line.substr(skipColours(line, 0), label.size()) == label;
}

}  // namespace

QuickBulletins::QuickBulletins(ByteSource& bytes, NewsTop top, bool identities, const QuickPart& part)
    : bytes_(bytes), identities_(identities), inHead_(top == NewsTop::head && !part.seeking),
      bufferStart_(part.from), limit_(kNoLimit), at_(part.from), line_(part.line), seeking_(part.seeking), bound_(part.bound),
      readPiece_(std::max<std::size_t>(part.readPiece, 1)), anchored_(!part.seeking) {}

std::size_t QuickBulletins::bufferEnd() const { return std::min(limit_, bufferStart_ + have_); }

std::string_view QuickBulletins::text(const Line& line) const {
    return {buffer_.data() + (line.offset - bufferStart_), line.textEnd - line.offset};
}

// Reads a piece more, dropping what lies before `keep` when the room runs short.
void QuickBulletins::refill(std::size_t keep) {
    if (inBody_) digestBody(keep);
    std::size_t drop = keep - bufferStart_;
    if (drop > 0 && buffer_.size() - have_ < readPiece_) {
        std::memmove(buffer_.data(), buffer_.data() + drop, have_ - drop);
        have_ -= drop;
        bufferStart_ = keep;
    }
    if (buffer_.size() - have_ < readPiece_ && buffer_.size() < kBufferSize)  // grows as it is needed
        buffer_.resize(std::min(kBufferSize, std::max(2 * buffer_.size(), have_ + readPiece_)));
    std::size_t n = bytes_.read(buffer_.data() + have_, std::min(readPiece_, buffer_.size() - have_));
    if (n == 0) {
        sourceDone_ = true;
        limit_ = std::min(limit_, bufferStart_ + have_);
        return;
    }
    if (const void* mark = std::memchr(buffer_.data() + have_, kEndOfFileMark, n)) {
        // What follows byte 26 is no line of the file: nothing more is read.
        limit_ = bufferStart_ + static_cast<std::size_t>(static_cast<const char*>(mark) - buffer_.data());
        sourceDone_ = true;
    }
    have_ += n;
}

QuickBulletins::Found QuickBulletins::find(std::size_t at, std::size_t keep, Line& line) {
    for (;;) {
        std::size_t end = bufferEnd();
        std::size_t available = end > at ? end - at : 0;
        const char* from = buffer_.data() + (at - bufferStart_);
        if (const char* lf = nextLineFeed(from, from + available)) {
            std::size_t length = static_cast<std::size_t>(lf - from);
            line.offset = at;
            line.next = at + length + 1;
            if (length > 0 && from[length - 1] == '\r') --length;
            line.textEnd = at + length;
            return length > NewsLine::kKept ? Found::tooLong : Found::line;
        }
        if (available > NewsLine::kKept + 1) return Found::tooLong;
        if (sourceDone_) {
            if (available == 0) return Found::none;
            line.offset = at;  // the last line, without a line end
            line.textEnd = line.next = end;
            return available > NewsLine::kKept ? Found::tooLong : Found::line;
        }
        refill(keep);
    }
}

// The cheap tests first, each as soon as its line is found: this is asked of every line before
// an empty one.
std::optional<HeadingText> QuickBulletins::headingAt(std::size_t at, Line (&lines)[5]) {
    if (find(at, at, lines[0]) != Found::line) return std::nullopt;
    if (find(lines[0].next, at, lines[1]) != Found::line || !lines[1].empty()) return std::nullopt;
    int found = 2;
    return headingFrom(lines, found);
}

// The same with the first two lines found (the second one empty); `found` counts the lines found.
std::optional<HeadingText> QuickBulletins::headingFrom(Line (&lines)[5], int& found) {
    std::size_t at = lines[0].offset;
    if (find(lines[1].next, at, lines[2]) != Found::line) return std::nullopt;
    found = 3;
    if (!startsLabelled(text(lines[2]), kSubjectLabel)) return std::nullopt;
    if (find(lines[2].next, at, lines[3]) != Found::line || !startsLabelled(text(lines[3]), kDateLabel)) return std::nullopt;
    if (find(lines[3].next, at, lines[4]) != Found::line || !lines[4].empty()) return std::nullopt;
    return headingOf(text(lines[0]), text(lines[2]), text(lines[3]));
}

// Passes the head: the lines above the first heading.
bool QuickBulletins::skipHead() { return passToHeading(at_, line_, QuickPart::kNoBound); }

// Passes the lines from `at` (line `number`) up to the first heading, or up to `bound`.
bool QuickBulletins::passToHeading(std::size_t at, int number, std::size_t bound) {
    Line line, after, heading[5];
    while (at < bound) {
        auto found = find(at, at, line);
        if (found == Found::none) break;
        if (found == Found::tooLong) return false;
        // A heading's second line is empty.
        if (find(line.next, at, after) == Found::line && after.empty() && headingAt(at, heading)) break;
        at = line.next;
        ++number;
    }
    at_ = at;
    line_ = number;
    return true;
}

// Passes what is left of the line at `from`, then the lines up to the first heading before the
// bound. False where it finds no such heading.
bool QuickBulletins::seekHeading() {
    Line line;
    if (find(at_, at_, line) != Found::line) return false;
    if (!passToHeading(line.next, 1, bound_)) return false;
    return at_ < bound_;
}

bool QuickBulletins::stop(bool atRest) {
    stopped_ = true;
    atRest_ = atRest;
    inBody_ = false;
    return false;
}

// The body's text from where it was digested up to `upTo` (the start of a line).
void QuickBulletins::digestBody(std::size_t upTo) {
    if (upTo <= digestedTo_) return;
    addBodyText({buffer_.data() + (digestedTo_ - bufferStart_), upTo - digestedTo_});
    digestedTo_ = upTo;
}

// Whole lines of the body, without their colour sequences.
void QuickBulletins::addBodyText(std::string_view raw) {
    auto emit = [this](std::string_view piece) {
        if (piece.empty()) return;
        body_.add(piece.data(), piece.size());
        if (identities_) {
            // The identity takes each line without its line end: an LF, a CR before it left out.
            for (std::size_t i = 0; i < piece.size(); ++i)
                if (piece[i] != '\r' || i + 1 == piece.size() || piece[i + 1] != '\n') identity_.addByte(static_cast<unsigned char>(piece[i]));
        }
        lastByte_ = piece.back();
    };
    std::size_t at = 0;
    while (at < raw.size()) {
        const void* esc = std::memchr(raw.data() + at, '\x1b', raw.size() - at);
        std::size_t stop = esc ? static_cast<std::size_t>(static_cast<const char*>(esc) - raw.data()) : raw.size();
        emit(raw.substr(at, stop - at));
        if (!esc) break;
        std::size_t after = skipColours(raw, stop);
        if (after == stop) {  // an ESC of no colour sequence is text
            emit(raw.substr(stop, 1));
            at = stop + 1;
            continue;
        }
        // Colours between a CR and an LF: the compared line keeps the CR in its text.
        if (lastByte_ == '\r' && after < raw.size() && raw[after] == '\n') unsure_ = true;
        at = after;
    }
}

// Takes the body lines that decide nothing, as many as the buffer holds: a line that is not
// empty, followed by one that is not empty either, is a body line (neither the empty line before
// a footer nor a heading's divider). `line` becomes the first line that may decide, and `after`
// the line after it, when the buffer holds it whole (else false: the caller finds it).
bool QuickBulletins::passPlainLines(Line& line, Line& after, int& number, int& bodyLines) {
    const char* base = buffer_.data() - bufferStart_;  // at file offsets
    const char* from = base + line.next;
    const char* end = base + bufferEnd();
    const char* start = nullptr;
    std::size_t length = 0;
    int passed = 0;
    bool found = false;
    bool decides = line.empty();  // an empty line is asked about its footer
    while (const char* lf = nextLineFeed(from, end)) {
        std::size_t n = static_cast<std::size_t>(lf - from);
        if (n > 0 && lf[-1] == '\r') --n;
        if (n > NewsLine::kKept) break;
        if (n == 0 || decides) {
            after.offset = static_cast<std::size_t>(from - base);
            after.textEnd = after.offset + n;
            after.next = static_cast<std::size_t>(lf + 1 - base);
            found = true;
            break;
        }
        ++passed;
        start = from;
        length = n;
        from = lf + 1;
    }
    if (passed > 0) {
        line.offset = static_cast<std::size_t>(start - base);
        line.textEnd = line.offset + length;
        line.next = static_cast<std::size_t>(from - base);
        number += passed;
        bodyLines += passed;
    }
    return found;
}

bool QuickBulletins::next(QuickBulletin& out) {
    if (stopped_) return false;
    if (inHead_) {
        if (!skipHead()) return stop(false);
        inHead_ = false;
    }
    if (seeking_) {
        seeking_ = false;
        if (!seekHeading()) return stop(false);
        anchored_ = true;
    }
    if (at_ >= bound_) {
        atBound_ = true;
        stopped_ = true;
        return false;
    }
    Line heading[5];
    auto words = headingAt(at_, heading);
    if (!words) return stop(true);
    auto& b = out.bulletin;
    std::string subject = std::move(b.subject);  // its room is used again
    b = {};
    b.subject = std::move(subject);
    b.offset = at_;
    b.firstLine = line_;
    b.subject.assign(words->subject);
    b.date = words->date;
    b.bodyOffset = heading[4].next;
    body_ = TextDigest{};
    if (identities_) {
        identity_ = Digest{};
        identity_.add(b.subject);
        identity_.add("\n");
    }
    lastByte_ = '\n';
    unsure_ = false;
    inBody_ = true;
    digestedTo_ = b.bodyOffset;

    // The body runs to the first footer after an empty line, as BulletinScanner reads it: each line
    // is decided once the line after it is known; only an empty line after it can begin a heading
    // or a footer.
    int number = line_ + 5;  // of `line`
    Line line, after, ahead[5];
    if (find(b.bodyOffset, b.bodyOffset, line) != Found::line) return stop(false);
    bool afterKnown = false;
    for (;;) {
        if (!afterKnown && !passPlainLines(line, after, number, b.bodyLines) &&
            find(line.next, line.offset, after) != Found::line)
            return stop(false);  // it cannot close
        afterKnown = false;
        if (line.empty() && b.bodyLines > 0 && isFooterText(text(after))) break;
        if (after.empty()) {
            ahead[0] = line;
            ahead[1] = after;
            int found = 2;
            if (headingFrom(ahead, found)) return stop(false);  // it does not close
            afterKnown = found > 2;  // the line after `after`, found on the way
        }
        ++b.bodyLines;
        line = after;
        ++number;
        if (afterKnown) after = ahead[2];
    }
    digestBody(line.offset);
    inBody_ = false;
    if (unsure_) return stop(false);
    b.bodyLength = line.offset - b.bodyOffset;
    b.length = after.next - b.offset;
    b.lineCount = number + 1 - b.firstLine + 1;
    out.body = body_.value();
    if (identities_) out.identity = {b.date, identity_.value()};
    at_ = after.next;
    line_ = number + 2;
    return true;
}

}  // namespace dezidu
