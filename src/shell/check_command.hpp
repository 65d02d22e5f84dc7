// `dezidu check [--json]`: the health check of both news files of the settings, for a sysop or a
// script. Works without a terminal; prints the findings with their lines. The command line parses
// the arguments.
#pragma once

#include <iosfwd>

namespace dezidu {

class Files;

struct CheckOptions {
    bool json = false;  // one JSON object on standard output instead of lines of text
};

// Reads dezidu.cfg of the current folder (never creating it) and both news files, and prints
// what it finds to `out`. Returns the exit status: 0 nothing found, 1 something found or a file
// could not be read (one line on `err`).
int runCheckCommand(Files& files, const CheckOptions& options, std::ostream& out, std::ostream& err);

}  // namespace dezidu
