// The glyph and the colours of each CP437 byte and attribute byte on a terminal.
#include "platform/terminal/cell_look.hpp"

#include "platform/machine/cp437.hpp"
#include "platform/machine/pc_colours.hpp"

namespace dezidu {

namespace {

// The VT100 line-drawing character that stands for a CP437 byte where UTF-8 is not available;
// 0 for a byte that has none.
char vt100Character(std::uint8_t byte) {
    switch (byte) {
    case 179: case 186: return 'x';
    case 196: case 205: return 'q';
    case 218: case 201: case 213: case 214: return 'l';
    case 191: case 187: case 184: case 183: return 'k';
    case 192: case 200: case 212: case 211: return 'm';
    case 217: case 188: case 190: case 189: return 'j';
    case 195: case 204: case 198: case 199: return 't';
    case 180: case 185: case 181: case 182: return 'u';
    case 194: case 203: case 209: case 210: return 'w';
    case 193: case 202: case 207: case 208: return 'v';
    case 197: case 206: case 215: case 216: return 'n';
    case 176: case 177: case 178: return 'a';
    case 219: case 220: case 221: case 222: case 223: return '0';
    case 248: return 'f';
    case 241: return 'g';
    case 249: case 250: case 7: return '~';
    case 243: return 'y';
    case 242: return 'z';
    case 227: return '{';
    case 156: return '}';
    case 24: return '-';
    case 25: return '.';
    case 26: case 16: return '+';
    case 27: case 17: return ',';
    case 4: return '`';
    default: return 0;
    }
}

// The single-line box characters, which the line-drawing set shows exactly.
bool isSingleLineBox(std::uint8_t byte) {
    switch (byte) {
    case 179: case 196: case 218: case 191: case 192: case 217: case 195: case 180: case 194: case 193: case 197:
        return true;
    default:
        return false;
    }
}

}  // namespace

ColourMode colourModeOf(const TerminalDescription& terminal) {
    if (terminal.foreground.empty() || terminal.background.empty() || terminal.attributesOff.empty())
        return ColourMode::none;
    if (terminal.colours >= 16) return ColourMode::sixteen;
    if (terminal.colours >= 8) return ColourMode::eight;
    return ColourMode::none;
}

CellLooks::CellLooks(const TerminalDescription& terminal, bool utf8)
    : terminal_(terminal), utf8_(utf8), colourMode_(colourModeOf(terminal)) {
    // In UTF-8 the line-drawing set is taken only where the description does not say that the
    // terminal ignores it there (U8).
    lineDrawingInUtf8_ = utf8 && !terminal.alternateOn.empty() && !terminal.alternateOff.empty() &&
                         !terminal.linesNeedUtf8;
    for (int byte = 0; byte < 256; ++byte) {
        auto ch = static_cast<std::uint8_t>(byte);
        glyphs_[byte] = computedLook({ch, 7}).glyph;
        colours_[byte] = computedLook({'#', ch});
        if (lineDrawingInUtf8_ && isSingleLineBox(ch)) lineDrawing_[cp437ToUnicode(ch) - 0x2500] = alternateGlyph(ch);
    }
}

void CellLooks::setBrightBackgrounds(bool on) {
    brightBackgrounds_ = on;
    for (int byte = 0; byte < 256; ++byte) colours_[byte] = computedLook({'#', static_cast<std::uint8_t>(byte)});
}

std::string CellLooks::glyphBytes(char32_t glyph) const {
    std::string bytes;
    if (glyph & Look::kAlternate) bytes += static_cast<char>(glyph & 0xFF);
    else if (utf8_) appendUtf8(bytes, glyph);
    else bytes += static_cast<char>(glyph);
    return bytes;
}

char32_t CellLooks::lineDrawing(char32_t glyph) const {
    return glyph >= 0x2500 && glyph < 0x2500 + lineDrawing_.size() ? lineDrawing_[glyph - 0x2500] : 0;
}

char32_t CellLooks::alternateGlyph(std::uint8_t byte) const {
    char vt100 = vt100Character(byte);
    char shown = vt100 ? terminal_.alternate[static_cast<unsigned char>(vt100)] : 0;
    return shown && !terminal_.alternateOn.empty() ? Look::kAlternate | static_cast<unsigned char>(shown) : 0;
}

Look CellLooks::computedLook(Cell cell) const {
    Look look;
    if (utf8_) {
        look.glyph = cp437ToUnicode(cell.ch);
        if (look.glyph == 0xA0) look.glyph = ' ';  // the PC's other blank
    } else if (char32_t alternate = alternateGlyph(cell.ch)) {
        look.glyph = alternate;
    } else {
        look.glyph = static_cast<unsigned char>(cp437ToAscii(cell.ch));
    }
    int fg = cell.attr & 15, bg = (cell.attr >> 4) & 7;
    bool highBit = cell.attr & 0x80;
    look.blink = highBit && !brightBackgrounds_ && !terminal_.blink.empty();
    switch (colourMode_) {
    case ColourMode::sixteen:
        look.fg = static_cast<std::uint8_t>(kAnsiOrder[fg & 7] + (fg & 8));
        look.bg = static_cast<std::uint8_t>(kAnsiOrder[bg] + (highBit && brightBackgrounds_ ? 8 : 0));
        break;
    case ColourMode::eight:
        look.fg = kAnsiOrder[fg & 7];
        look.bg = kAnsiOrder[bg];
        look.bold = (fg & 8) && !terminal_.bold.empty();
        break;
    case ColourMode::none:
        // The dark backgrounds (black, blue) stay normal and the light ones are reversed: the
        // menu's selection (red) then stands out from its items (blue).
        look.bold = (fg & 8) && !terminal_.bold.empty();
        look.reverse = bg > 1 && !terminal_.reverse.empty();
        break;
    }
    if (look.blank()) look.fg = Look::kDefault, look.bold = look.blink = false;
    return look;
}

}  // namespace dezidu
