/*
 * Turns bytes arriving one at a time into characters or bad marks, queued in ready_ until next
 * takes them. push sends each byte to the UTF-8 reader or to mbrtowc, by the flag set at
 * construction, and a sequence may span several calls. Both routes share pendingBytes_, which is
 * above zero between calls just while a character is unfinished, and firstByte_, which bad
 * reports. Without a call to endOfBytes when input pauses, an unfinished character stays held.
 */
#include "platform/terminal/input_decoder.hpp"

namespace dezidu {

void InputDecoder::push(unsigned char byte) {
    if (utf8_) pushUtf8(byte);
    else pushLocale(byte);
}

void InputDecoder::endOfBytes() {
    if (pendingBytes_ > 0) bad();
}

bool InputDecoder::next(DecodedInput& decoded) {
    if (ready_.empty()) return false;
    decoded = ready_.front();
    ready_.pop_front();
    return true;
}

void InputDecoder::bad() {
    ready_.push_back({DecodedInput::Kind::bad, firstByte_});
    pendingBytes_ = 0;
    needed_ = 0;
    state_ = {};
}

void InputDecoder::pushUtf8(unsigned char byte) {
    if (needed_ > 0) {
        if (byte >= low_ && byte <= high_) {
            // Six bits join at a time: E2 82 AC gives 2, then 0x82, then 0x20AC. Only the byte
            // right after the lead can have a narrowed range, so the full range returns here.
            value_ = (value_ << 6) | (byte & 0x3F);
            ++pendingBytes_;
            low_ = 0x80;
            high_ = 0xBF;
            if (--needed_ == 0) {
                ready_.push_back({DecodedInput::Kind::character, value_});
                pendingBytes_ = 0;
            }
            return;
        }
        // The character was cut short; this byte starts afresh.
        bad();
    }
    firstByte_ = byte;
    if (byte < 0x80) {
        ready_.push_back({DecodedInput::Kind::character, byte});
        return;
    }
    low_ = 0x80;
    high_ = 0xBF;
    if (byte >= 0xC2 && byte <= 0xDF) {
        needed_ = 1;
        value_ = byte & 0x1F;
    } else if (byte >= 0xE0 && byte <= 0xEF) {
        needed_ = 2;
        value_ = byte & 0x0F;
        if (byte == 0xE0) low_ = 0xA0;   // no overlong forms
        if (byte == 0xED) high_ = 0x9F;  // no surrogates
    } else if (byte >= 0xF0 && byte <= 0xF4) {
        needed_ = 3;
        value_ = byte & 0x07;
        if (byte == 0xF0) low_ = 0x90;
        if (byte == 0xF4) high_ = 0x8F;  // nothing above U+10FFFF
    } else {
        // A continuation byte with no lead, or a byte that UTF-8 never uses.
        pendingBytes_ = 1;
        bad();
        return;
    }
    pendingBytes_ = 1;
}

void InputDecoder::pushLocale(unsigned char byte) {
    if (pendingBytes_ == 0) firstByte_ = byte;
    char in = static_cast<char>(byte);
    wchar_t out = 0;
    auto result = std::mbrtowc(&out, &in, 1, &state_);
    if (result == static_cast<std::size_t>(-2)) {
        ++pendingBytes_;
        return;
    }
    if (result == static_cast<std::size_t>(-1)) {
        bool begunBefore = pendingBytes_ > 0;
        pendingBytes_ = 1;
        // A failed mbrtowc leaves state_ undefined, and bad clears it. The retry below then starts
        // with nothing pending, so it cannot recurse again.
        bad();
        if (begunBefore) pushLocale(byte);  // the bytes before were the bad ones
        return;
    }
    ready_.push_back({DecodedInput::Kind::character, static_cast<char32_t>(out)});
    pendingBytes_ = 0;
}

}  // namespace dezidu
