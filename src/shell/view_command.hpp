// `dezidu view [--plain] [--ice] [FILE]`: a news file full screen, as a caller sees it: the ANSI
// news file of the settings, or the plain one, or FILE.
#pragma once

#include <functional>
#include <iosfwd>
#include <optional>
#include <string>
#include <vector>

namespace dezidu {

class Files;
struct NewsView;

struct ViewOptions {
    bool plain = false;  // the plain news file, or FILE, as a terminal without ANSI shows it
    bool ice = false;    // blink shown as a bright background (iCE colours)
    bool help = false;   // --help: the usage on standard output, nothing shown
    std::string file;    // empty: the news file of the settings
};

constexpr const char* kViewUsage = "usage: dezidu view [--plain] [--ice] [FILE]";

// The words after "view". On a usage error: nothing, and `error` says what is wrong.
std::optional<ViewOptions> parseViewArguments(const std::vector<std::string>& words, std::string& error);

// Reads the file the options name (the settings of the current folder are read, never created,
// when no FILE is given) and draws it. Failures throw PlatformError.
NewsView loadNewsView(Files& files, const ViewOptions& options);

// The whole command as main() runs it: parse and read the file without a terminal, so that a
// usage error (2) or a file that cannot be read (1) is told on `err` before the screen is taken
// over; then `show` runs the viewer on the terminal and gives the exit status.
int viewFromCommandLine(const std::vector<std::string>& words, std::ostream& out, std::ostream& err,
                        const std::function<int(const NewsView&)>& show);

}  // namespace dezidu
