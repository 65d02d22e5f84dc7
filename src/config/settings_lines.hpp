// The optional lines after the seventh line of dezidu.cfg: one `name = value` a line, CP437 like
// the seven. A known name sets its field of Settings; a blank line and a line that starts with #
// are kept and mean nothing; any other line is kept as it stands, and reported.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "config/settings.hpp"

namespace dezidu {

// The line number in dezidu.cfg of the first of Settings::moreLines.
constexpr int kFirstNamedLine = 8;

// Sets each named setting from settings.moreLines, its table default where no line sets it; a
// later line of one name counts over an earlier one, and a line that cannot be read sets nothing.
void applySettingsLines(Settings& settings);

struct SettingsLineProblem {
    int line = 0;         // in dezidu.cfg
    std::string message;  // CP437, as the line is
    friend bool operator==(const SettingsLineProblem&, const SettingsLineProblem&) = default;
};

// What is wrong with each line that cannot be read, or that a later line overrides.
std::vector<SettingsLineProblem> settingsLineProblems(const std::vector<std::string>& lines);

// True for an address the web outputs link to: http:// or https:// and more, in printable ASCII
// with no blank, double quote, < or >.
bool isWebAddress(std::string_view url);

// "html = PATH, feed = PATH, ...": the known names and the form of their values, for messages
// and help texts.
std::string knownSettingsLines();

}  // namespace dezidu
