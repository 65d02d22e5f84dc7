// The coloured news file as the web outputs read it: its bulletins, each with the words a reader
// wants, and the rows of cells the ANSI interpreter draws of each block: the head above the
// bulletins where the settings keep one, every bulletin, then the text after them (written by
// hand or by another program). The file is read as a stream, a few times over from its start
// (each reading one reader of its own), so that only a few rows and lines are held at any size.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <string_view>

#include "platform/machine/calendar_date.hpp"
#include "publish/readers/ansi_screen.hpp"
#include "publish/readers/bulletin_index.hpp"

namespace dezidu {

class ByteSource;

// Opens the coloured news from its start; each call gives a reader of its own.
using NewsOpener = std::function<std::unique_ptr<ByteSource>()>;

struct WebBulletin {
    std::string subject;   // CP437, as written
    CalendarDate date;
    // CP437; its lines ended by LF, the last one by nothing; escape sequences taken out. Only
    // forEachBulletin fills it: the blocks of the page need the digest alone.
    std::string body;
    std::uint64_t digest = 0;  // of the subject and the body
    std::size_t offset = 0;    // where its block begins in the news
};

class NewsBlockListener {
public:
    virtual ~NewsBlockListener() = default;
    virtual void bulletinBegins(const WebBulletin& bulletin) = 0;
    // Text that is no bulletin: the head above them, or what lies below them.
    virtual void handMadeTextBegins(bool aboveTheBulletins) = 0;
    // The next row of the block begun last, 80 cells.
    virtual void row(std::span<const Cell, kAnsiColumns> cells) = 0;
    virtual void blockEnds() = 0;
};

// What a drawing found of the bytes from the first bulletin on: whether each of them is drawn
// there as it would be anywhere else that starts in the same rendition on a fresh row (see
// AnsiInterpreter::atFreshRow), so that the blocks drawn of them may be taken over as they are.
struct DrawnBulletins {
    std::int64_t begin = -1;  // offset of the first bulletin; -1: none
    bool freshThere = false;  // the interpreter was at a fresh row there
    int renditionThere = 0;   // and in this rendition
    // From there to `end` only text, CR, LF, TAB, BS, BEL and SGR sequences (ESC [ digits and
    // semicolons m): nothing moves the cursor up, erases, or ends the picture.
    bool onlyTextAndColours = true;
    // The parts of the rendition there (renditionParts) that glyphs after it are drawn in before
    // the bytes set them, and the parts they never set up to the end.
    int dependsOn = 0;
    int inheritedAtEnd = 0;
    std::int64_t end = -1;  // where the drawing ended: the end of the file, or see drawFirstBulletin
    bool freshAtEnd = false;
    int renditionAtEnd = 0;
};

// The bits of AnsiInterpreter::renditionCode that hold the parts named by `parts`: 1 the
// foreground, 2 the background, 4 bold, 8 blink, 16 reverse.
int renditionParts(int parts);

// Draws the coloured news as a caller's terminal does and hands each row to the block it begins
// in: a block begins on the row the cursor is on when its first byte comes. A line end at the
// very end opens no row of its own. `top` says where the bulletins begin (see bulletin_index.hpp).
void drawNewsBlocks(const NewsOpener& open, AnsiOptions options, NewsTop top, NewsBlockListener& listener,
                    DrawnBulletins* found = nullptr);
// As drawNewsBlocks, but only the head and the first bulletin, as if the news ended where the
// next bulletin begins; found.end is there (-1 when no second bulletin follows the first).
void drawFirstBulletin(const NewsOpener& open, AnsiOptions options, NewsTop top, NewsBlockListener& listener,
                       DrawnBulletins& found);
void drawNewsBlocks(std::string_view ansi, AnsiOptions options, NewsTop top, NewsBlockListener& listener);

// The first `most` bulletins of the coloured news (all of them when `most` is negative), newest
// first, each told to `each` in turn.
void forEachBulletin(const NewsOpener& open, NewsTop top, int most, const std::function<void(const WebBulletin&)>& each);
void forEachBulletin(std::string_view ansi, NewsTop top, int most, const std::function<void(const WebBulletin&)>& each);

// How many of the bulletins that begin from `from` up to `to` (offsets of bulletins) have the
// digest `digest`, read again from the news.
int countDigest(const NewsOpener& open, std::size_t from, std::size_t to, std::uint64_t digest);

// Reads the news in memory: each call a reader of its own over `ansi`, which the caller keeps.
NewsOpener openerOf(std::string_view ansi);

// The body of a bulletin's lines as WebBulletin holds it.
std::string bodyText(std::string_view bodyLines);

}  // namespace dezidu
