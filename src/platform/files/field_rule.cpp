// The field rule, for a file and for a typed line.
#include "platform/files/field_rule.hpp"

namespace dezidu {

namespace {

// A negative byte stands for the end of the input and matches nothing. Without that test, -1 cast
// to char would equal the byte 0xFF.
bool isOneOf(int byte, std::string_view bytes) {
    return byte >= 0 && bytes.find(static_cast<char>(byte)) != std::string_view::npos;
}

// Entered with the opening quote still unread. The rule's end bytes and left-out bytes play no
// part here, and input that ends before a closing quote gives what was gathered so far.
std::string quotedField(FieldInput& input) {
    std::string field;
    input.skip();
    for (int c = input.peek(); c >= 0 && c != '"'; c = input.peek()) {
        input.skip();
        field += static_cast<char>(c);
    }
    if (input.peek() == '"') input.skip();
    while (isOneOf(input.peek(), " \t")) input.skip();
    return field;
}

std::string unquotedField(FieldInput& input, const FieldRule& rule) {
    std::string field;
    for (int c = input.peek(); c >= 0 && !isOneOf(c, rule.endsUnquoted); c = input.peek()) {
        input.skip();
        if (!isOneOf(c, rule.leftOut)) field += static_cast<char>(c);
    }
    return field;
}

// Takes one separator at most, so an empty field survives: "a,,b" gives "a", "" and "b" in three
// calls.
void consumeCommaOrLineEnd(FieldInput& input) {
    int next = input.peek();
    if (next == ',') {
        input.skip();
    } else if (next == '\r') {
        input.skip();
        // CR LF is one line end; an LF left behind would read as an extra empty field.
        if (input.peek() == '\n') input.skip();
    } else if (next == '\n') {
        input.skip();
    }
}

class TextInput : public FieldInput {
public:
    explicit TextInput(std::string_view text) : text_(text) {}
    // Through unsigned char, since a byte above 127 could otherwise come out negative and pass for
    // the end.
    int peek() override { return at_ < text_.size() ? static_cast<unsigned char>(text_[at_]) : -1; }
    void skip() override { ++at_; }

private:
    std::string_view text_;
    std::size_t at_ = 0;
};

}  // namespace

std::optional<std::string> takeField(FieldInput& input, const FieldRule& rule) {
    while (isOneOf(input.peek(), rule.skippedBefore)) input.skip();
    // Tested after the skipping, so input of nothing but skipped bytes holds no field, while a
    // lone comma holds an empty one.
    if (input.peek() < 0) return std::nullopt;
    auto field = input.peek() == '"' ? quotedField(input) : unquotedField(input, rule);
    consumeCommaOrLineEnd(input);
    return field;
}

std::string firstField(std::string_view text, const FieldRule& rule) {
    TextInput input(text);
    return takeField(input, rule).value_or("");
}

}  // namespace dezidu
