// The characters in the bytes a terminal sends, in the character set of the locale: UTF-8, or the
// locale's own (the C locale has only ASCII). A byte that begins no character, or a sequence cut
// short, is bad on its own: it costs only itself, and the bytes after it are read afresh.
#pragma once

#include <cwchar>
#include <deque>

namespace dezidu {

struct DecodedInput {
    enum class Kind { character, bad };
    Kind kind = Kind::character;
    char32_t ch = 0;  // the character; for a bad sequence, its first byte
    friend bool operator==(const DecodedInput&, const DecodedInput&) = default;
};

class InputDecoder {
public:
    explicit InputDecoder(bool utf8) : utf8_(utf8) {}

    void push(unsigned char byte);
    // No more bytes came in time: a character begun is bad.
    void endOfBytes();

    // True while the bytes so far begin a character that needs more of them.
    bool incomplete() const { return pendingBytes_ > 0; }
    // The next character or bad byte decoded, in order; false when there is none yet.
    bool next(DecodedInput& decoded);

private:
    void pushUtf8(unsigned char byte);
    void pushLocale(unsigned char byte);
    void bad();

    bool utf8_;
    // UTF-8: the character so far, the continuation bytes it still needs and the range the next
    // one must lie in (which rules out overlong forms, surrogates and values above U+10FFFF).
    char32_t value_ = 0;
    int needed_ = 0;
    unsigned char low_ = 0x80, high_ = 0xBF;
    // The locale's own character set.
    std::mbstate_t state_{};
    int pendingBytes_ = 0;
    unsigned char firstByte_ = 0;
    std::deque<DecodedInput> ready_;
};

}  // namespace dezidu
