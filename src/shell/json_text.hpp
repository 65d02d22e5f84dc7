// Texts in JSON, for the commands that answer in it (list --json, check --json).
#pragma once

#include <string>
#include <string_view>

namespace dezidu {

// `utf8` as a JSON string: in double quotes, with quotes, backslashes and control characters
// escaped.
std::string jsonString(std::string_view utf8);

}  // namespace dezidu
