// `dezidu view [--plain] [--ice] [FILE|-]`: a news file full screen, as a caller sees it: the ANSI
// news file of the settings, or the plain one, or FILE, or standard input. The command line
// parses the arguments.
#pragma once

#include <string>

namespace dezidu {

class Files;
struct NewsView;

struct ViewOptions {
    bool plain = false;  // the plain news file, or FILE, as a terminal without ANSI shows it
    bool ice = false;    // blink shown as a bright background (iCE colours)
    std::string file;    // empty: the news file of the settings
};

// Reads the file the options name (the settings of the current folder are read, never created,
// when no FILE is given) and draws it, without a terminal, so that a failure can be told before
// the screen is taken over. Failures throw PlatformError.
NewsView loadNewsView(Files& files, const ViewOptions& options);

// The same for news read from standard input (`bytes`, all of it), shown under `name`.
NewsView newsViewOf(const std::string& bytes, const std::string& name, const ViewOptions& options);

}  // namespace dezidu
