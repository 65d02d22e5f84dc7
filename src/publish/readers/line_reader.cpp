/*
 * Cuts a byte source into lines through one buffer. next() takes the bytes from begin_ to limit_
 * and calls fill() when they run out, so a long line is pieced together over several fills. limit_
 * follows end_ until a byte 26 is read, then stays on that byte, which ends the lines. drain()
 * comes last: no line can be taken after it.
 */
#include "publish/readers/line_reader.hpp"

#include <algorithm>
#include <cstring>

#include "platform/files/file_reader.hpp"
#include "platform/files/files.hpp"

namespace dezidu {

namespace {

constexpr std::size_t kBufferSize = 256 * 1024;

// FNV-1a, carried on from call to call, so the sum does not depend on where the buffer cuts a
// line.
void sumInto(std::uint64_t& sum, const char* from, std::size_t count) {
    for (std::size_t i = 0; i < count; ++i) sum = (sum ^ static_cast<unsigned char>(from[i])) * 0x100000001B3ull;
}

}  // namespace

LineReader::LineReader(ByteSource& source, std::function<void(std::string_view)> observer)
    : source_(source), observer_(std::move(observer)), buffer_(kBufferSize) {}

// Reads more into the buffer, keeping what is not taken; false at the end of the source.
bool LineReader::fill() {
    if (sourceDone_) return false;
    if (begin_ > 0) {
        std::memmove(buffer_.data(), buffer_.data() + begin_, end_ - begin_);
        bufferOffset_ += begin_;
        // Offsets within the buffer shift with its bytes; file offsets stay right through
        // bufferOffset_.
        limit_ -= std::min(limit_, begin_);
        end_ -= begin_;
        begin_ = 0;
    }
    if (end_ == buffer_.size()) return true;  // a full buffer: the caller takes some first
    std::size_t n = source_.read(buffer_.data() + end_, buffer_.size() - end_);
    if (n == 0) {
        sourceDone_ = true;
        return false;
    }
    if (!stopped_) {
        const void* mark = std::memchr(buffer_.data() + end_, kEndOfFileMark, n);
        limit_ = mark ? static_cast<std::size_t>(static_cast<const char*>(mark) - buffer_.data()) : end_ + n;
        if (mark) stopped_ = true;
    }
    end_ += n;
    return true;
}

bool LineReader::next(NewsLine& line) {
    if (begin_ >= limit_ && (stopped_ || !fill() || begin_ >= limit_)) return false;
    line.offset = bufferOffset_ + begin_;
    line.number = ++lineNumber_;
    line.text.clear();
    line.length = 0;
    line.restSum = 0xCBF29CE484222325ull;
    line.crlf = false;
    bool cr = false;  // the last byte taken is a CR
    for (;;) {
        const char* from = buffer_.data() + begin_;
        std::size_t available = limit_ - begin_;
        const void* lf = std::memchr(from, '\n', available);
        std::size_t take = lf ? static_cast<std::size_t>(static_cast<const char*>(lf) - from) : available;
        if (take > 0) {
            // With 65,530 bytes kept already, a piece of 100 adds 6 to the text and 94 to the sum.
            std::size_t kept = std::min(take, NewsLine::kKept - std::min(NewsLine::kKept, line.text.size()));
            line.text.append(from, kept);
            sumInto(line.restSum, from + kept, take - kept);
            line.length += take;
            // Outlives a fill, so a CR ending one buffer still pairs with an LF starting the next.
            cr = from[take - 1] == '\r';
        }
        if (observer_) observer_(std::string_view(from, take + (lf ? 1 : 0)));
        begin_ += take;
        if (lf) {
            ++begin_;
            if (cr) {
                line.crlf = true;
                --line.length;
                // The CR is in the text only if it fell within the bytes kept: "ab\r" has 3
                // against a length of 2.
                if (line.text.size() > line.length) line.text.pop_back();
            }
            break;
        }
        if (stopped_ || !fill() || begin_ >= limit_) break;  // the last line, without a line end
    }
    line.next = bufferOffset_ + begin_;
    linesEnd_ = line.next;
    return true;
}

void LineReader::drain() {
    // Keeps fill() from searching for byte 26 in what is left.
    stopped_ = true;
    for (;;) {
        if (observer_ && end_ > begin_) observer_(std::string_view(buffer_.data() + begin_, end_ - begin_));
        begin_ = limit_ = end_;
        if (!fill()) break;
    }
}

}  // namespace dezidu
