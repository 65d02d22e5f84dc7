// The viewer of a news file: rows 1-24 show 24 rows of the file as a caller's terminal draws it,
// row 25 a status line with the file's name, the rows shown and the keys.
#pragma once

#include <string>

#include "publish/readers/ansi_screen.hpp"

namespace dezidu {

class Platform;

constexpr int kViewRows = 24;
constexpr int kPageRows = 23;  // PgDn and PgUp keep one row of the page before in sight

struct NewsView {
    std::string name;  // shown on the status line (CP437)
    AnsiPicture picture;
};

// The status line's text for the rows from `top` (counted from 0): 80 characters.
std::string viewerStatusLine(const NewsView& view, int top);

// Shows the view until Esc or q: Down and Up move a row, PgDn (and Space) and PgUp 23 rows, Home
// and End to the first and the last page. Keys come from the machine's keyboard.
void runNewsViewer(Platform& machine, const NewsView& view);

}  // namespace dezidu
