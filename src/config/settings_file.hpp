// The settings file dezidu.cfg in the current folder: seven lines, one setting each, and then
// the optional name = value lines (settings_lines.hpp).
#pragma once

#include <string>
#include <string_view>

#include "config/settings.hpp"

namespace dezidu {

class Files;

constexpr const char* kSettingsFileName = "dezidu.cfg";
constexpr int kSettingsInFile = 7;

// Creates the file with ten empty lines when it is missing, then reads the seven settings and
// keeps the lines after the seventh (blank lines at the end left out), setting the named
// settings they hold. Lines may end in CR LF or in LF alone. A file of fewer than seven settings
// is error 62, with a report that says how many were found and what can be done.
void loadSettings(Files& files, Settings& settings);

// Writes the seven settings, one line each, so that loading gives each back unchanged, then the
// lines after the seventh as they were read; the old file is replaced in one step.
void saveSettings(Files& files, const Settings& settings);

// True when a line of the file can hold the value: it has no double quote, no line end (CR or
// LF) and no end-of-file mark (byte 26).
bool fitsInSettingsFile(std::string_view value);

// The line that holds a value that fits: the value as it stands, or in double quotes where the
// reader would change it (leading blanks, a comma, a tab).
std::string settingsLineFor(std::string_view value);

}  // namespace dezidu
