// The coloured news file as the web outputs read it: its bulletins, each with the words a reader
// wants, and the rows of cells the ANSI interpreter draws of each block: the head above the
// bulletins where the settings keep one, every bulletin, then the text after them (written by
// hand or by another program).
#pragma once

#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <string_view>

#include "platform/machine/calendar_date.hpp"
#include "publish/readers/ansi_screen.hpp"
#include "publish/readers/bulletin_index.hpp"

namespace dezidu {

struct WebBulletin {
    std::string subject;   // CP437, as written
    CalendarDate date;
    // CP437; its lines ended by LF, the last one by nothing; escape sequences taken out.
    std::string body;
    std::uint64_t digest = 0;  // of the subject and the body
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

// Draws the coloured news `ansi` as a caller's terminal does and hands each row to the block it
// begins in. A line end at the very end opens no row of its own.
// `top` says where the bulletins begin (see bulletin_index.hpp).
void drawNewsBlocks(std::string_view ansi, AnsiOptions options, NewsTop top, NewsBlockListener& listener);

// The first `most` bulletins of the coloured news, newest first, each told to `each` in turn.
void forEachBulletin(std::string_view ansi, NewsTop top, int most, const std::function<void(const WebBulletin&)>& each);

// The body of a bulletin's lines as WebBulletin holds it.
std::string bodyText(std::string_view bodyLines);

}  // namespace dezidu
