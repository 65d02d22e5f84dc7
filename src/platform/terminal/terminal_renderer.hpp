// The screen memory drawn on a real terminal: the renderer keeps what the terminal shows, compares
// each new screen with it, and gives the bytes that bring the terminal there with the cheapest of
// the terminal's own means (colour changes only where they change, erasing, inserting and
// deleting characters, scrolling a region, the shortest cursor move).
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/machine/front_end.hpp"
#include "platform/terminal/terminal_description.hpp"

namespace dezidu {

// How the PC colours are shown: as sixteen colours, as eight with bold for the bright
// foregrounds, or without colours (bold for the bright foregrounds, reverse for the light
// backgrounds).
enum class ColourMode { none, eight, sixteen };

ColourMode colourModeOf(const TerminalDescription& terminal);

class TerminalRenderer {
public:
    // `utf8`: the terminal shows Unicode; otherwise ASCII and the alternate character set.
    // `lineFeedReturns`: the terminal's output turns each line feed into CR LF (ONLCR).
    TerminalRenderer(TerminalDescription terminal, bool utf8, bool lineFeedReturns = false);

    // The terminal has just been cleared to blanks in its default colours, with plain attributes
    // and the cursor in the top left corner; it has `lines` rows of `cols` columns.
    void screenCleared(int lines, int cols);

    // The bytes that make the terminal show `screen`, and put the cursor in place if it is shown.
    std::string render(const ScreenMemory& screen, const CursorState& cursor);

    // The bytes that turn every attribute and colour off, so that curses may draw again.
    std::string plainAttributes();
    // Plain attributes and the cursor in the top left corner, where curses left them.
    std::string handBack();

    ColourMode colourMode() const { return colourMode_; }

    // With bright backgrounds on, the attribute's blink bit makes the background bright instead
    // (iCE colours); a terminal of fewer than sixteen colours shows it dark.
    void setBrightBackgrounds(bool on);

    // How a cell looks on the terminal. A blank shows only its background (and reverse).
    struct Look {
        char32_t glyph = ' ';  // a character, or kAlternate and a character of the alternate set
        std::uint8_t fg = kDefault;
        std::uint8_t bg = kDefault;
        bool bold = false;
        bool blink = false;
        bool reverse = false;
        bool blank() const { return glyph == ' '; }
        friend bool operator==(const Look&, const Look&) = default;
    };
    static constexpr std::uint8_t kDefault = 255;  // the terminal's default colour
    static constexpr char32_t kAlternate = 0x10000;
    static constexpr char32_t kUnknown = 0x1FFFFF;  // a cell whose look is not known

    Look lookOf(Cell cell) const;

private:
    Look computedLook(Cell cell) const;

    // The attributes in force on the terminal.
    struct Pen {
        std::uint8_t fg = kDefault;
        std::uint8_t bg = kDefault;
        bool bold = false;
        bool blink = false;
        bool reverse = false;
        bool alternate = false;
        friend bool operator==(const Pen&, const Pen&) = default;
    };
    // Everything the bytes so far have made of the terminal.
    struct State {
        std::array<Look, kScreenCells> shown;
        Pen pen;
        bool penKnown = false;
        int row = 1, col = 1;  // the cursor
        bool cursorKnown = false;
        bool rowKnown = false;  // its row, where only its column is not known
        std::string out;
    };
    using Row = std::array<Look, kScreenCols>;

    Look& shownAt(int row, int col) { return state_.shown[(row - 1) * kScreenCols + col - 1]; }
    const Look& shownAt(int row, int col) const { return state_.shown[(row - 1) * kScreenCols + col - 1]; }

    void scrollIfWorthIt(const std::array<Look, kScreenCells>& want);
    void scroll(const std::array<Look, kScreenCells>& want, int top, int bottom, int rows, bool up);
    bool scrollByRegion(int top, int bottom, int rows, bool up);
    bool scrollByLines(int top, int bottom, int rows, bool up);
    bool rowsOperation(int row, int rows, bool insert);
    void renderRow(int row, const Row& want);
    void paintRow(int row, const Row& want);
    // Characters inserted (or deleted) at a column of a row.
    struct Shift {
        int col;
        int count;
        bool insert;
    };
    std::vector<std::vector<Shift>> shiftsFor(int row, const Row& want, int first, int last) const;
    bool applyShifts(int row, const std::vector<Shift>& shifts);
    void paintBlankRun(int row, const Row& want, int col, int lastCol);
    void paintCorner(int row, const Row& want);

    void moveTo(int row, int col);
    std::string moveBytes(int row, int col) const;
    std::string moveBytesFrom(int fromRow, int fromCol, int row, int col) const;
    void moveToRow(int row);
    std::string verticalBytes(int from, int to) const;
    std::string horizontalBytes(int row, int from, int to) const;
    bool overwrites(int row, int from, int to, std::string& bytes) const;
    void put(int row, int col, const Look& look);
    void putRun(int row, int col, const Look& look, int count);
    void cursorAfter(int row, int col);
    std::string glyphBytes(char32_t glyph) const;
    std::size_t wireSize(const std::string& bytes) const;  // as it reaches the terminal

    void setPen(const Look& look);
    std::string penBytes(const Look& look, Pen& result) const;
    Look eraseFill();  // the pen set for an erase; the look of the erased cells

    TerminalDescription terminal_;
    bool utf8_;
    bool lineFeedReturns_;
    ColourMode colourMode_;
    bool brightBackgrounds_ = false;
    std::array<char32_t, 256> glyphs_{};  // the look of each character byte
    std::array<Look, 256> colours_{};    // and of each attribute byte
    // The screen last rendered, and the rows the terminal shows as it was: a row unchanged since
    // needs no look.
    std::array<std::uint8_t, kScreenBytes> lastScreen_{};
    std::array<bool, kScreenRows + 1> rowShown_{};
    int lines_ = kScreenRows;
    int cols_ = kScreenCols;
    State state_;
};

}  // namespace dezidu
