// The cheapest bytes that move the terminal's cursor: addressed outright, or relative to where it
// stands, along a row (by writing cells again where that is shorter), a carriage return and line
// feeds; within the rows between which the terminal scrolls, which relative moves do not cross.
#pragma once

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "platform/terminal/terminal_description.hpp"

namespace dezidu {

// Where the cursor stands, as far as the bytes so far tell.
struct CursorPlace {
    int row = 1, col = 1;
    bool known = true;     // row and column
    bool rowKnown = true;  // the row, where the column is not known
};

// The first and last rows of the terminal's scroll region.
struct Margins {
    int top = 1, bottom = 25;
    friend bool operator==(const Margins&, const Margins&) = default;
};

class CursorMotion {
public:
    // The cells of a row from column `from` up to `to` written again with the pen in force, as a
    // way along the row; empty where they cannot be.
    using Rewrite = std::function<std::optional<std::string>(int row, int from, int to)>;

    // `lineFeedReturns`: the terminal's output turns each line feed into CR LF (ONLCR). The
    // capabilities are filled in through `filled`, which serves `terminal`.
    CursorMotion(const TerminalDescription& terminal, FilledCapabilities& filled, bool lineFeedReturns);

    // The bytes from `from` to (row, col); "" when the cursor is there already.
    std::string to(const CursorPlace& from, int row, int col, const Margins& margins, const Rewrite& rewrite) const;
    // The shortest move from one row to another that keeps the column ("" when there is none).
    std::string vertical(int from, int to, const Margins& margins) const;
    // How many bytes reach the terminal for `bytes`, after the output's own translation.
    std::size_t wireSize(std::string_view bytes) const;
    bool lineFeedReturns() const { return lineFeedReturns_; }

private:
    std::string between(int fromRow, int fromCol, int row, int col, const Margins& margins, const Rewrite& rewrite) const;
    std::string horizontal(int row, int from, int to, const Rewrite& rewrite) const;

    const TerminalDescription& terminal_;
    FilledCapabilities& filled_;
    bool lineFeedReturns_;
};

}  // namespace dezidu
