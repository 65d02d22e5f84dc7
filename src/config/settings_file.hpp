// The settings file dezidu.cfg in the current folder: seven lines, one setting each.
#pragma once

#include "config/settings.hpp"

namespace dezidu {

class Files;
class Platform;

constexpr const char* kSettingsFileName = "dezidu.cfg";

// Creates the file with ten empty lines when it is missing, then reads the seven settings.
// A file of fewer than seven settings is error 62.
void loadSettings(Platform& machine, Settings& settings);
void loadSettings(Files& files, Settings& settings);

// Writes the seven settings, one line each; the old file is replaced in one step.
void saveSettings(Platform& machine, const Settings& settings);

}  // namespace dezidu
