// How a cell of the screen memory looks on a terminal: its glyph (Unicode, ASCII, or a character
// of the terminal's line-drawing set) and its colours and attributes as the terminal can show the
// PC's sixteen colours. Each character byte and each attribute byte maps through one table.
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "platform/machine/screen_memory.hpp"
#include "platform/terminal/terminal_description.hpp"

namespace dezidu {

// How the PC colours are shown: as sixteen colours, as eight with bold for the bright
// foregrounds, or without colours (bold for the bright foregrounds, reverse for the light
// backgrounds).
enum class ColourMode { none, eight, sixteen };

ColourMode colourModeOf(const TerminalDescription& terminal);

// A cell as the terminal shows it. A blank shows only its background (and reverse).
struct Look {
    static constexpr std::uint8_t kDefault = 255;     // the terminal's default colour
    static constexpr char32_t kAlternate = 0x10000;   // added to a character of the line-drawing set
    static constexpr char32_t kUnknown = 0x1FFFFF;    // a cell whose look is not known

    char32_t glyph = ' ';
    std::uint8_t fg = kDefault;
    std::uint8_t bg = kDefault;
    bool bold = false;
    bool blink = false;
    bool reverse = false;
    bool blank() const { return glyph == ' '; }
    bool alternate() const { return (glyph & kAlternate) != 0 && glyph != kUnknown; }
    friend bool operator==(const Look&, const Look&) = default;
};

// Whether two looks show the same to the eye: blanks by their background alone.
inline bool showsSame(const Look& a, const Look& b) {
    if (a.blank() && b.blank()) return a.bg == b.bg && a.reverse == b.reverse;
    return a == b;
}

class CellLooks {
public:
    // `utf8`: the terminal shows Unicode; the single-line box characters may still come from the
    // line-drawing set where that is the cheaper way (see `lineDrawing`). Otherwise ASCII and the
    // line-drawing set.
    CellLooks(const TerminalDescription& terminal, bool utf8);

    Look lookOf(Cell cell) const {
        Look look = colours_[cell.attr];
        look.glyph = glyphs_[cell.ch];
        if (look.blank()) look.fg = Look::kDefault, look.bold = look.blink = false;
        return look;
    }
    // The bytes of a glyph, in the character set it belongs to.
    std::string glyphBytes(char32_t glyph) const;
    // A Unicode glyph's other form from the line-drawing set, for the same single-line box
    // character; 0 where there is none (or the terminal cannot show it so).
    char32_t lineDrawing(char32_t glyph) const;

    ColourMode colourMode() const { return colourMode_; }
    // With bright backgrounds on, the attribute's blink bit makes the background bright instead
    // (iCE colours); a terminal of fewer than sixteen colours shows it dark.
    void setBrightBackgrounds(bool on);

private:
    Look computedLook(Cell cell) const;
    char32_t alternateGlyph(std::uint8_t byte) const;

    const TerminalDescription& terminal_;
    bool utf8_;
    ColourMode colourMode_;
    bool brightBackgrounds_ = false;
    bool lineDrawingInUtf8_ = false;
    std::array<char32_t, 256> glyphs_{};       // the look of each character byte
    std::array<char32_t, 0x3D> lineDrawing_{}; // U+2500-U+253C in the line-drawing set, or 0
    std::array<Look, 256> colours_{};          // and of each attribute byte
};

}  // namespace dezidu
