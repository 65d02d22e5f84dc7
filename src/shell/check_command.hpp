// `dezidu check [--json]`: the health check of both news files of the settings, for a sysop or a
// script. Works without a terminal; prints the findings with their lines.
#pragma once

#include <iosfwd>
#include <optional>
#include <string>
#include <vector>

namespace dezidu {

class Files;

struct CheckOptions {
    bool json = false;  // one JSON object on standard output instead of lines of text
    bool help = false;  // --help: the usage on standard output, nothing checked
};

constexpr const char* kCheckUsage = "usage: dezidu check [--json]";

// The words after "check". On a usage error: nothing, and `error` says what is wrong.
std::optional<CheckOptions> parseCheckArguments(const std::vector<std::string>& words, std::string& error);

// Reads dezidu.cfg of the current folder (never creating it) and both news files, and prints
// what it finds to `out`. Returns the exit status: 0 nothing found, 1 something found or a file
// could not be read (one line on `err`).
int runCheckCommand(Files& files, const CheckOptions& options, std::ostream& out, std::ostream& err);

// The whole command as main() runs it, on a machine without a terminal: parse, check, report;
// 2 for a usage error, with the usage on `err`.
int checkFromCommandLine(const std::vector<std::string>& words, std::ostream& out, std::ostream& err);

}  // namespace dezidu
