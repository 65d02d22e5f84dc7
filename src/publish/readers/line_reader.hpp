// The lines of a news file read as a stream: each line ends at LF (a CR right before it belongs
// to the line end), and byte 26 ends the lines (what follows it is no line of the file's text).
// Only the read buffer and the line asked for are held; of a very long line the start is kept,
// and the rest is summed up so that two lines can still be told apart.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace dezidu {

class ByteSource;

struct NewsLine {
    static constexpr std::size_t kKept = 64 * 1024;  // bytes of a line's text kept

    std::size_t offset = 0;  // of its first byte in the file
    std::size_t next = 0;    // of the line after it
    int number = 0;          // from 1
    std::string text;        // without its line end; at most kKept bytes of it
    std::size_t length = 0;  // of the whole text
    std::uint64_t restSum = 0;  // of the text beyond the bytes kept
    bool crlf = false;          // the line ends in CR LF (else in LF, or not at all)

    // Same text and the same line end.
    bool sameAs(const NewsLine& other) const {
        return length == other.length && crlf == other.crlf && restSum == other.restSum && text == other.text;
    }
};

class LineReader {
public:
    // `observer`, when given, is handed every byte of the source in order, as the lines are
    // taken (each line with its line end), and the rest by drain(): byte 26 and what follows too.
    explicit LineReader(ByteSource& source, std::function<void(std::string_view)> observer = {});

    // The next line; false when there is none (the end, or byte 26).
    bool next(NewsLine& line);
    // Reads what is left of the source, for the observer.
    void drain();
    // Where the lines end: after the last line's end, or at byte 26.
    std::size_t linesEnd() const { return linesEnd_; }

    // For a reading that takes the source's bytes itself (quick_bulletins.hpp), before any line
    // is taken: the source, and whether the bytes are to be handed on.
    ByteSource& source() { return source_; }
    bool untouched() const { return lineNumber_ == 0 && end_ == 0 && !sourceDone_; }
    bool observed() const { return static_cast<bool>(observer_); }

private:
    bool fill();

    ByteSource& source_;
    std::function<void(std::string_view)> observer_;
    std::vector<char> buffer_;
    std::size_t begin_ = 0, end_ = 0;  // what is read and not yet taken
    std::size_t limit_ = 0;            // where the lines stop within the buffer (byte 26)
    std::size_t bufferOffset_ = 0;     // the file offset of buffer_[0]
    bool sourceDone_ = false, stopped_ = false;
    std::size_t linesEnd_ = 0;
    int lineNumber_ = 0;
};

}  // namespace dezidu
