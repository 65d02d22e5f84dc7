// The field rule: how a text field is taken from a line the operator typed and from a
// comma-and-line file such as the settings file. It is one rule; a file only skips, ends and
// leaves out a few bytes more, as the two forms below say.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace dezidu {

// The bytes a field is taken from, one at a time.
class FieldInput {
public:
    virtual ~FieldInput() = default;
    virtual int peek() = 0;   // the next byte, or -1 where the input ends
    virtual void skip() = 0;  // steps past the next byte
};

struct FieldRule {
    std::string_view skippedBefore;  // bytes skipped before the field
    std::string_view endsUnquoted;   // bytes that end a field not opened by a double quote
    std::string_view leftOut;        // bytes left out of a field not opened by a double quote
};

// A typed line: leading blanks and tabs skipped; a field runs to a comma or the end.
constexpr FieldRule kTypedField{" \t", ",", ""};
// A file: leading blanks skipped; a field runs to a comma, a line end (CR LF, or LF alone as
// editors on this system write it) or the end, tabs left out.
constexpr FieldRule kFileField{" ", ",\r\n", "\t"};

// The next field, or nothing when the input ends before a field begins. A field opened by a
// double quote runs to the next one, line ends included, and loses both quotes; any other field
// runs to one of the rule's end bytes, and trailing blanks stay. What ends the field is consumed,
// so that the next one starts after it: after a closing quote, blanks and tabs are skipped; then
// a comma, a CR with the LF after it, or a lone LF.
std::optional<std::string> takeField(FieldInput& input, const FieldRule& rule);

// The first field of `text` by `rule`; "" when there is none.
std::string firstField(std::string_view text, const FieldRule& rule);

}  // namespace dezidu
