// The web page of the news: one HTML5 file in UTF-8 that draws the coloured news file as a
// caller's terminal shows it, with no script, nothing beside it and nothing fetched from
// elsewhere. Each bulletin is an <article> with an id that stays (web_names.hpp) and a visually
// hidden heading of its subject and date; its cells are rows of 80 characters in a <pre>, each
// character the Unicode form of its CP437 glyph in the cell's colours of the 16 PC colours. The
// text after the bulletins is a <pre> of its own.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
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

// Which ANSI news file a page was drawn from. Dezidu never writes into a news file, it replaces
// it: a file with the same numbers is the same file with the same content.
struct AnsiIdentity {
    std::uint64_t device = 0, inode = 0;
    std::int64_t size = 0, modified = 0;
    bool operator==(const AnsiIdentity&) const = default;
};

// The page an earlier update wrote, which the new page may take its articles from.
class EarlierPage {
public:
    virtual ~EarlierPage() = default;
    virtual std::int64_t size() = 0;
    // Up to `count` bytes from `offset` on (fewer at its end).
    virtual std::string read(std::int64_t offset, std::size_t count) = 0;
    // The old ANSI news file, as it is now.
    virtual AnsiIdentity oldAnsi() = 0;
    // Whether the new ANSI news from `newOffset` to its end holds exactly the bytes of the old
    // one from `oldOffset` to its end.
    virtual bool sameAnsiTail(std::int64_t newOffset, std::int64_t oldOffset) = 0;
};

struct PageOut {
    std::function<void(std::string_view)> write;
    // Appends `length` bytes of the earlier page, from its byte `offset` on, after what is written.
    std::function<void(std::int64_t offset, std::int64_t length)> copyEarlier;
};

// Reads the coloured news from `ansiNews` as a stream: a few rows and lines are held at any size.
// The page records what it was drawn from (`drawnFrom`, when known: the file `ansiNews` reads)
// at its end. When the bytes of the news below its first bulletin are those the `earlier` page
// was drawn from, and they are drawn the same wherever they stand, the page takes the earlier
// page's articles (and the text after them) as they are; it is drawn whole otherwise.
void writeNewsPage(const NewsOpener& ansiNews, const PageOptions& options, const PageOut& out,
                   const std::optional<AnsiIdentity>& drawnFrom, EarlierPage* earlier);
void writeNewsPage(const NewsOpener& ansiNews, const PageOptions& options, const std::function<void(std::string_view)>& out);
void writeNewsPage(std::string_view ansiNews, const PageOptions& options, const std::function<void(std::string_view)>& out);

}  // namespace dezidu
