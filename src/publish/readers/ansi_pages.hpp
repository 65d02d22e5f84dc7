// A news file drawn by the ANSI interpreter and shown a screen at a time, at any size. The file
// is read from disk as the rows are asked for: the first screen needs only the start of it. As
// it reads on, it keeps the interpreter's state every so many bytes (never more than a fixed
// number of states: the spacing grows with the file), so that any row is drawn again from the
// nearest state before it, reading at most that spacing.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

#include "publish/readers/ansi_screen.hpp"

namespace dezidu {

class ByteSource;

using AnsiCells = std::array<Cell, kAnsiColumns>;

class AnsiPages {
public:
    AnsiPages(std::unique_ptr<ByteSource> file, AnsiOptions options);
    ~AnsiPages();

    const AnsiOptions& options() const { return options_; }

    // Rows `first` to `first + count - 1` (counted from 0), fewer at the end of the picture.
    std::vector<AnsiCells> rows(std::int64_t first, int count);

    // Reads on until `rows` rows are known or the whole file is read.
    void indexTo(std::int64_t rows);
    // Reads on by about `bytes`, or by what a stream has given so far; true once the whole file
    // is read. A stream read without waiting stops where nothing more has come (waitingForMore).
    bool indexMore(std::size_t bytes);
    // The last reading on found nothing more yet of a stream that has not ended: more rows come
    // only once the stream's descriptor (streamToWatch) has input.
    bool waitingForMore() const { return waitingForMore_; }
    int streamToWatch() const;
    bool complete() const { return complete_; }
    // The rows known so far; once complete, all of them.
    std::int64_t rowsKnown() const;
    // All the rows: reads the whole file first; of a stream read without waiting, the rows of
    // all that has come so far.
    std::int64_t rowCount();

    std::uint64_t bytesRead() const { return bytesRead_; }  // from the file, all told

private:
    struct Mark {
        std::size_t offset;  // the state is the one before this byte
        AnsiInterpreter state;
    };

    std::size_t readAt(std::size_t offset, std::size_t count);
    void keepMark();

    std::unique_ptr<ByteSource> file_;
    AnsiOptions options_;
    std::vector<Mark> marks_;
    std::size_t spacing_;
    AnsiInterpreter indexer_;  // where the reading on stands
    bool complete_ = false;
    bool waitingForMore_ = false;
    std::int64_t total_ = 0;
    std::unique_ptr<char[]> buffer_;  // not cleared: its pages are touched only as the reads fill them
    std::uint64_t bytesRead_ = 0;
};

}  // namespace dezidu
