// Numbers and text fields taken from text: a line the operator typed, a colour number of the settings.
#pragma once

#include <string>
#include <string_view>

namespace dezidu {

// The number at the start of `text`: leading blanks skipped, digits read as far as they go;
// no digits give 0.
double numberAtStart(std::string_view text);

// The nearest whole number, halves to even.
long long roundToWhole(double value);

// The first number field of an input line: leading blanks and tabs skipped, ended by a comma.
double numberField(std::string_view line);

// The first text field of an input line, by the typed form of the field rule (field_rule.hpp):
// leading blanks and tabs skipped; from a leading double quote up to the next one, otherwise up
// to the first comma or the end.
std::string textField(std::string_view line);

}  // namespace dezidu
