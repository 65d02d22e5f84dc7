// Bytes that come once, in order, from a stream that cannot seek (standard input, a pipe), kept
// in a private temporary file as they are read, so that they can be read again from any offset
// while more comes: only a piece is held in memory, however much comes. The file has no name: it
// goes with the reader, or with the process however it ends.
#pragma once

#include <cstddef>
#include <functional>
#include <memory>
#include <string>

#include "platform/files/file_reader.hpp"

namespace dezidu {

class SpooledBytes : public ByteSource {
public:
    // Reads the stream with `more`: at most `count` bytes into `buffer`, fewer when that is all
    // that has come so far, 0 at its end (a failure throws PlatformError). `name` is the stream as
    // messages name it. Throws PlatformError when the temporary file cannot be made.
    using More = std::function<std::size_t(char* buffer, std::size_t count)>;
    SpooledBytes(More more, std::string name);
    ~SpooledBytes() override;
    SpooledBytes(const SpooledBytes&) = delete;
    SpooledBytes& operator=(const SpooledBytes&) = delete;

    // Waits for the stream only where nothing kept is left to read at the offset; once told to
    // take only what has come, it never waits: it gives 0 while nothing more has come (ended()
    // is false until the stream's end is read).
    std::size_t read(char* buffer, std::size_t count) override;
    void seek(std::int64_t offset) override;
    bool ended() const override { return ended_ || !onlyWhatHasCome_; }
    int descriptorToWatch() const override { return ended_ ? -1 : stream_; }
    // From now on reads take from the stream only what has come: `stream` is the descriptor
    // `more` reads, looked at without waiting before each read of it.
    void takeOnlyWhatHasCome(int stream);
    std::size_t spooled() const { return spooled_; }
    // Keeps all that is still to come, waiting for the end of the stream.
    void spoolToTheEnd();

private:
    void spoolMore();

    More more_;
    std::string name_;
    int spool_ = -1;
    std::size_t spooled_ = 0, at_ = 0;
    bool ended_ = false;
    bool onlyWhatHasCome_ = false;
    int stream_ = -1;
};

// Standard input kept as it comes, read through a descriptor of its own taken now: standard input
// itself may be given to the terminal afterwards (the keys of the viewer). A terminal is read to
// its end at once: what is typed there is the text, and the keys come from it after. Any other
// stream is read without waiting: a read gives what has come (see takeOnlyWhatHasCome).
std::unique_ptr<SpooledBytes> spoolStandardInput();

}  // namespace dezidu
