// `dezidu view [--plain] [--ice] [FILE|-]`: a news file full screen, as a caller sees it: the ANSI
// news file of the settings, or the plain one, or FILE, or standard input. The command line
// parses the arguments.
#pragma once

#include <memory>
#include <string>

namespace dezidu {

class ByteSource;
class Files;
struct NewsView;

struct ViewOptions {
    bool plain = false;  // the plain news file, or FILE, as a terminal without ANSI shows it
    bool ice = false;    // blink shown as a bright background (iCE colours)
    std::string file;    // empty: the news file of the settings
};

// Opens the file the options name (the settings of the current folder are read, never created,
// when no FILE is given) for the viewer, which reads it as it shows it, without a terminal, so
// that a failure to open it can be told before the screen is taken over. Failures throw
// PlatformError.
NewsView loadNewsView(Files& files, const ViewOptions& options);

// The same for news read from a stream (`bytes`, standard input as it comes), shown under `name`.
NewsView newsViewOf(std::unique_ptr<ByteSource> bytes, const std::string& name, const ViewOptions& options);

}  // namespace dezidu
