/*
 * Moves settings between dezidu.cfg and a Settings value, with kFields fixing the order of the
 * seven in both directions. Loading reads those seven, then the remaining lines as raw text, and
 * last turns that text into the named settings. Saving writes the seven and the raw lines only, so
 * a named setting changed in Settings but not in moreLines does not reach the file.
 */
#include "config/settings_file.hpp"

#include <optional>
#include <vector>

#include "config/settings_lines.hpp"

#include "platform/files/file_lookup.hpp"
#include "platform/files/file_system.hpp"
#include "platform/files/files.hpp"
#include "platform/base/platform_error.hpp"

namespace dezidu {

namespace {

// Seven empty settings and three blank lines; restOfLines drops the three, so a new file loads
// with moreLines empty.
constexpr int kLinesOfNewFile = 10;

// The settings in the order of their lines.
constexpr std::string Settings::*kFields[] = {
    &Settings::divider1,   &Settings::divider2,  &Settings::divider1Colour, &Settings::divider2Colour,
    &Settings::textColour, &Settings::asciiPath, &Settings::ansiPath,
};
static_assert(std::size(kFields) == kSettingsInFile);

PlatformError tooFewSettings(int found) {
    return PlatformError(err::inputPastEnd, std::string(kSettingsFileName) + " holds " + std::to_string(found) +
                                                " of its " + std::to_string(kSettingsInFile) +
                                                " settings: fix it by hand, or remove it to start with empty settings");
}

PlatformError settingTooLong(int line) {
    return PlatformError(err::inputPastEnd, std::string(kSettingsFileName) + ", line " + std::to_string(line) +
                                                ": the setting is longer than " + std::to_string(kLongestPath) +
                                                " bytes, the longest a path may be: fix it by hand, or remove the "
                                                "file to start with empty settings");
}

// The rest of the file, after the seventh setting and its line end, as lines; blank lines at its
// end left out. A line ends at CR LF, CR or LF; byte 26 ends the file.
std::vector<std::string> restOfLines(Files& files, int number) {
    std::vector<std::string> lines;
    while (!files.atEnd(number)) {
        auto text = files.readLine(number);  // up to a CR: LF line ends are still inside
        std::size_t at = 0;
        // Splits at each LF what readLine returned as one line: a LF b gives a in this loop and b
        // after it.
        for (auto lf = text.find('\n'); lf != std::string::npos; lf = text.find('\n', at)) {
            lines.push_back(text.substr(at, lf - at));
            at = lf + 1;
        }
        // Text that ends in LF adds no empty line after it, while empty text, where at is still 0,
        // is a blank line to keep.
        if (at < text.size() || at == 0) lines.push_back(text.substr(at));
    }
    while (!lines.empty() && lines.back().find_first_not_of(" \t") == std::string::npos) lines.pop_back();
    return lines;
}

}  // namespace

void loadSettings(Files& files, Settings& settings) {
    if (!fileExists(files, kSettingsFileName)) {
        int number = files.open(kSettingsFileName, FileMode::output);
        for (int line = 0; line < kLinesOfNewFile; ++line) files.writeLineEnd(number);
        files.close(number);
    }
    int number = files.open(kSettingsFileName, FileMode::input);
    int found = 0;
    std::optional<int> longLine;
    try {
        for (auto field : kFields) {
            // No setting is longer than a path may be; a longer one is not read into memory.
            auto value = files.readFieldUpTo(number, kLongestPath);
            // A value over the limit leaves the loop instead of throwing here, so the close below
            // runs before the error is reported.
            if (!value) {
                longLine = found + 1;
                break;
            }
            settings.*field = std::move(*value);
            ++found;
        }
        if (!longLine) settings.moreLines = restOfLines(files, number);
    } catch (const PlatformError& error) {
        files.close(number);
        if (error.number() == err::inputPastEnd) throw tooFewSettings(found);
        throw;
    }
    files.close(number);
    if (longLine) throw settingTooLong(*longLine);
    // Runs last because it works from moreLines. A load that throws does not get here, and the
    // fields read before the error have already been replaced.
    applySettingsLines(settings);
}

void saveSettings(Files& files, const Settings& settings) {
    int number = files.open(kSettingsFileName, FileMode::replace);
    for (auto field : kFields) files.writeLine(number, settingsLineFor(settings.*field));
    for (const auto& line : settings.moreLines) files.writeLine(number, line);
    files.close(number);
}

bool fitsInSettingsFile(std::string_view value) {
    for (char c : value)
        if (c == '"' || c == '\r' || c == '\n' || c == kEndOfFileMark) return false;
    return true;
}

std::string settingsLineFor(std::string_view value) {
    // So a,b is written inside double quotes, while a b stands as it is. A double quote within the
    // value is not escaped, which is why the value must pass fitsInSettingsFile first.
    bool changedByReading = (!value.empty() && value.front() == ' ') || value.find_first_of(",\t") != std::string_view::npos;
    if (!changedByReading) return std::string(value);
    return "\"" + std::string(value) + "\"";
}

}  // namespace dezidu
