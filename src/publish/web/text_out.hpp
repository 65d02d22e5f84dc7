// Text written out in pieces, gathered so that what receives it gets few large writes.
#pragma once

#include <functional>
#include <string>
#include <string_view>

namespace dezidu {

class TextOut {
public:
    explicit TextOut(std::function<void(std::string_view)> write) : write_(std::move(write)) { buffer_.reserve(kGathered * 2); }
    TextOut(const TextOut&) = delete;
    TextOut& operator=(const TextOut&) = delete;

    TextOut& operator<<(std::string_view text) {
        handed_ += text.size();
        buffer_ += text;
        if (buffer_.size() >= kGathered) flush();
        return *this;
    }
    TextOut& operator<<(char c) {
        ++handed_;
        buffer_ += c;
        return *this;
    }
    // Hands on what is gathered; the writer calls it at its end (a failure midway loses the rest).
    void flush() {
        if (buffer_.empty()) return;
        write_(buffer_);
        buffer_.clear();
    }

    // The bytes written so far, gathered or handed on, and those `skip` adds as if they were.
    std::int64_t written() const { return handed_; }
    void skip(std::int64_t bytes) { handed_ += bytes; }

private:
    static constexpr std::size_t kGathered = 256 * 1024;
    std::function<void(std::string_view)> write_;
    std::string buffer_;
    std::int64_t handed_ = 0;
};

// `text` with &, <, > and " written as character references, for HTML and XML.
void appendEscaped(std::string& out, std::string_view utf8);
std::string escaped(std::string_view utf8);

}  // namespace dezidu
