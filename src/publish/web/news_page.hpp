// The web page of the news: one HTML5 file in UTF-8 that draws the coloured news file as a
// caller's terminal shows it, with no script, nothing beside it and nothing fetched from
// elsewhere. Each bulletin is an <article> with an id that stays (web_names.hpp) and a visually
// hidden heading of its subject and date; its cells are rows of 80 characters in a <pre>, each
// character the Unicode form of its CP437 glyph in the cell's colours of the 16 PC colours. The
// text after the bulletins is a <pre> of its own.
#pragma once

#include <functional>
#include <string>
#include <string_view>

#include "publish/readers/bulletin_index.hpp"
#include "publish/web/news_blocks.hpp"

namespace dezidu {

struct PageOptions {
    std::string boardName;  // CP437; the page's title
    // Bit 7 of a cell is a bright background; otherwise the glyph blinks (not for a reader who
    // asks for reduced motion).
    bool ice = false;
    // Where the bulletins begin: with a head kept above them, that is a block of its own.
    NewsTop top = NewsTop::bulletins;
};

struct Settings;
PageOptions pageOptionsOf(const Settings& settings);

// Reads the coloured news from `ansiNews` as a stream: a few rows and lines are held at any size.
void writeNewsPage(const NewsOpener& ansiNews, const PageOptions& options, const std::function<void(std::string_view)>& out);
void writeNewsPage(std::string_view ansiNews, const PageOptions& options, const std::function<void(std::string_view)>& out);

}  // namespace dezidu
