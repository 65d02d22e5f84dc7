// The settings the commands of the command line work with: dezidu.cfg of the current folder, as
// the full-screen program reads it, except that a missing file is a failure (a command never
// creates one) and so is an empty news path.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <ostream>
#include <optional>
#include <string>

#include "config/settings.hpp"

namespace dezidu {

class Files;
struct ParsedCommand;

Settings loadCommandSettings(Files& files);

// dezidu.cfg of the current folder as it is, never created: a missing file throws error 53,
// "dezidu.cfg: " followed by `missing`.
Settings loadFolderSettings(Files& files, const std::string& missing);

// Said of a change that failed once it was recorded: it is bound to be made, and is.
constexpr const char* kFinishedLater =
    "the next change of these news files (or the next start of Dezidu in their folder) finishes putting them in place";

// The bound of --wait, if the command was given one.
std::optional<std::chrono::seconds> waitLimitOf(const ParsedCommand& command);

// Writes to `err`, for the command `command`, the one line that says it waits for another
// publication of `newsFile` (by the process `holder`, when known), and goes on waiting.
std::function<void(std::int64_t holder)> waitingLine(std::ostream& err, const std::string& command,
                                                     const std::string& newsFile);

}  // namespace dezidu
