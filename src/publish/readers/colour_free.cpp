#include "publish/readers/colour_free.hpp"

#include <cstdint>
#include <algorithm>
#include <memory>

#include "platform/files/file_reader.hpp"

namespace dezidu {

namespace {

constexpr std::size_t kPiece = 64 * 1024;

bool isParameter(char c) { return (c >= '0' && c <= '9') || c == ';'; }

}  // namespace

void forEachColourFreePiece(ByteSource& source, const std::function<void(std::string_view)>& piece) {
    enum class State { text, escape, parameters } state = State::text;
    // Not cleared first: a body of a few lines costs no 64 KiB of zeros.
    std::unique_ptr<char[]> buffer(new char[kPiece]);
    std::size_t offset = 0;    // of buffer[0] in the source
    std::size_t sequence = 0;  // where the sequence that may be a colour began
    auto hand = [&](const char* bytes, std::size_t count) {
        if (count > 0) piece({bytes, count});
    };
    // The bytes of a sequence begun before `offset` that are text, up to `offset`, read again.
    auto earlierText = [&](std::size_t resumeAt) {
        std::unique_ptr<char[]> again(new char[kPiece]);
        source.seek(static_cast<std::int64_t>(sequence));
        for (std::size_t at = sequence; at < offset;) {
            std::size_t n = source.read(again.get(), std::min(kPiece, offset - at));
            if (n == 0) break;
            hand(again.get(), n);
            at += n;
        }
        source.seek(static_cast<std::int64_t>(resumeAt));
    };
    source.seek(0);
    for (;;) {
        std::size_t read = source.read(buffer.get(), kPiece);
        if (read == 0) break;
        // The first byte of this piece neither handed on nor dropped: with a sequence begun in an
        // earlier piece, its bytes here wait too.
        std::size_t waiting = 0;
        for (std::size_t i = 0; i < read; ++i) {
            char c = buffer[i];
            if (state == State::escape && c == '[') {
                state = State::parameters;
                continue;
            }
            if (state == State::parameters && isParameter(c)) continue;
            if (state == State::parameters && c == 'm') {
                state = State::text;  // a colour: none of it goes on
                waiting = i + 1;
                continue;
            }
            if (state != State::text) {
                // No colour after all: its bytes are text.
                state = State::text;
                if (sequence < offset) earlierText(offset + read);
            }
            if (c == '\x1b') {
                hand(buffer.get() + waiting, i - waiting);
                waiting = i;
                state = State::escape;
                sequence = offset + i;
            }
        }
        if (state == State::text) hand(buffer.get() + waiting, read - waiting);
        offset += read;
    }
    if (state != State::text) earlierText(offset);
}

}  // namespace dezidu
