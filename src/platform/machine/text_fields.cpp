// Numbers and text fields taken from text.
#include "platform/machine/text_fields.hpp"

#include <cmath>
#include <cstdlib>

#include "platform/files/field_rule.hpp"

namespace dezidu {

// Copies only the characters that belong to a plain decimal number and gives strtod that copy.
// Forms that strtod would accept by itself stay out: "0x10" gives 0, not 16.
double numberAtStart(std::string_view text) {
    std::size_t i = 0;
    while (i < text.size() && text[i] == ' ') ++i;
    std::string number;
    auto take = [&](auto accept) {
        while (i < text.size() && accept(text[i])) number += text[i++];
    };
    auto isDigit = [](char c) { return c >= '0' && c <= '9'; };
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) number += text[i++];
    take(isDigit);
    if (i < text.size() && text[i] == '.') {
        number += text[i++];
        take(isDigit);
    }
    bool hasDigits = number.find_first_of("0123456789") != std::string::npos;
    // A sign or a point alone, as in "-" or "+.", is no number.
    if (!hasDigits) return 0;
    if (i < text.size() && (text[i] == 'E' || text[i] == 'e' || text[i] == 'D' || text[i] == 'd')) {
        std::size_t mark = i;
        // A D mark is rewritten as e, which strtod understands: "1.5D3" becomes "1.5e3" and gives
        // 1500.
        std::string exponent = "e";
        ++i;
        if (i < text.size() && (text[i] == '+' || text[i] == '-')) exponent += text[i++];
        std::size_t digitsFrom = i;
        while (i < text.size() && isDigit(text[i])) exponent += text[i++];
        // An exponent counts only with at least one digit, so "12E+" gives 12.
        if (i > digitsFrom) number += exponent;
        else i = mark;
    }
    return std::strtod(number.c_str(), nullptr);
}

// In the default rounding mode 2.5 gives 2 and 3.5 gives 4.
long long roundToWhole(double value) { return static_cast<long long>(std::nearbyint(value)); }

namespace {
std::string_view skipBlanksAndTabs(std::string_view line) {
    auto start = line.find_first_not_of(" \t");
    return start == std::string_view::npos ? std::string_view{} : line.substr(start);
}
}  // namespace

double numberField(std::string_view line) {
    auto field = skipBlanksAndTabs(line);
    // Without a comma, find returns npos and substr keeps the whole rest. A blank line leaves an
    // empty field, which gives 0.
    return numberAtStart(field.substr(0, field.find(',')));
}

std::string textField(std::string_view line) { return firstField(line, kTypedField); }

}  // namespace dezidu
