#include "publish/readers/ansi_screen.hpp"

#include <algorithm>
#include <array>
#include <cstdint>

#include "platform/files/files.hpp"
#include "platform/machine/pc_colours.hpp"

namespace dezidu {

namespace {

constexpr std::uint8_t kEscape = 27;
constexpr int kScreenHeight = 25;   // a caller's screen: erases reach no further
constexpr int kLargestNumber = 9999;  // a parameter is counted no higher

struct Rendition {
    int foreground = 7;  // ANSI colour numbers 0-7
    int background = 0;
    bool bold = false;
    bool blink = false;
    bool reverse = false;
};

std::uint8_t attributeOf(const Rendition& r, bool ice) {
    int fg = kAnsiOrder[static_cast<std::size_t>(r.foreground)];
    int bg = kAnsiOrder[static_cast<std::size_t>(r.background)];
    bool fgBright = r.bold, bgBright = r.blink;  // bit 7: blink, or the bright background
    if (r.reverse) {
        std::swap(fg, bg);
        // With iCE colours a bright colour stays bright wherever it goes; without them the
        // intensity belongs to the foreground and blink to the cell.
        if (ice) std::swap(fgBright, bgBright);
    }
    return static_cast<std::uint8_t>(fg | (fgBright ? 8 : 0) | (bg << 4) | (bgBright ? 0x80 : 0));
}

// A control sequence as read: ESC [ parameters, intermediates, final byte.
struct Csi {
    // The parameters; empty places are -1. More than fit make the sequence one not understood.
    std::array<int, 16> numbers{};
    std::size_t count = 0;
    void add(int number) {
        if (count < numbers.size()) numbers[count++] = number;
        else plain = false;
    }
    bool plain = true;         // only digits and ';' as parameters, no intermediates
    char final = 0;            // 0 when the sequence was cut short
    std::size_t length = 0;    // bytes taken, the ESC included
};

// An escape sequence other than a CSI: ESC, intermediate bytes, a final byte. Cut short by any
// other byte, it is the bytes up to that one.
std::size_t escapeLength(std::string_view bytes, std::size_t start) {
    std::size_t i = start + 1;
    while (i < bytes.size() && bytes[i] >= 0x20 && bytes[i] <= 0x2F) ++i;
    if (i < bytes.size() && bytes[i] >= 0x30 && bytes[i] <= 0x7E) ++i;
    return i - start;
}

Csi readCsi(std::string_view bytes, std::size_t start) {
    Csi csi;
    std::size_t i = start + 2;
    int number = -1;
    for (; i < bytes.size(); ++i) {
        auto b = static_cast<unsigned char>(bytes[i]);
        if (b >= '0' && b <= '9') {
            number = std::min(kLargestNumber, (number < 0 ? 0 : number) * 10 + (b - '0'));
        } else if (b == ';') {
            csi.add(number);
            number = -1;
        } else if (b >= 0x20 && b <= 0x3F) {
            csi.plain = false;  // a private marker (?, <, =, >), ':' or an intermediate byte
        } else if (b >= 0x40 && b <= 0x7E) {
            csi.final = static_cast<char>(b);
            ++i;
            break;
        } else {
            break;  // a control byte or one above 126 cannot belong to the sequence
        }
    }
    csi.add(number);
    csi.length = i - start;
    return csi;
}

class Painter {
public:
    explicit Painter(AnsiOptions options) : options_(options) { picture_.iceColours = options.iceColours; }

    AnsiPicture draw(std::string_view bytes) {
        std::size_t i = 0;
        while (i < bytes.size()) {
            auto b = static_cast<unsigned char>(bytes[i]);
            if (b == kEndOfFileMark) break;
            if (b == kEscape && options_.sequences) {
                i += sequence(bytes, i);
                continue;
            }
            control(b, i);
            ++i;
        }
        picture_.shownLength = i;
        picture_.cells.resize(static_cast<std::size_t>(picture_.rows) * kAnsiColumns);
        return std::move(picture_);
    }

private:
    void control(unsigned char b, std::size_t offset) {
        switch (b) {
        case '\r': col_ = 0; return;
        case '\n': moveToRow(row_ + 1); col_ = 0; return;
        case '\t': col_ = std::min(kAnsiColumns - 1, (col_ / 8 + 1) * 8); return;
        case '\b': col_ = std::max(0, col_ - 1); return;
        case 7: return;  // the bell rings; nothing is drawn
        default: glyph(b, offset); return;
        }
    }

    void glyph(unsigned char b, std::size_t offset) {
        ensureRow(row_);
        at(row_, col_) = {b, attr_};
        if (++col_ == kAnsiColumns) {
            picture_.lastColumnGlyphs.push_back(offset);
            moveToRow(row_ + 1);
            col_ = 0;
        }
    }

    // Reads and carries out the sequence at `start` (its ESC); returns the bytes it took.
    std::size_t sequence(std::string_view bytes, std::size_t start) {
        if (start + 1 >= bytes.size() || bytes[start + 1] != '[') return skip(start, escapeLength(bytes, start));
        Csi csi = readCsi(bytes, start);
        if (csi.final == 0 || !csi.plain || !carryOut(csi)) skip(start, csi.length);
        return csi.length;
    }

    std::size_t skip(std::size_t offset, std::size_t length) {
        picture_.skipped.push_back({offset, length});
        return length;
    }

    // False for a sequence that is not understood (or not all of it).
    bool carryOut(const Csi& csi) {
        int n = std::max(1, csi.numbers[0]);  // counts default to 1, and 0 means 1 too
        switch (csi.final) {
        case 'm': {
            bool understood = rendition(csi.numbers.data(), csi.count);
            attr_ = attributeOf(rendition_, options_.iceColours);
            return understood;
        }
        case 'A': moveToRow(row_ - n); return true;
        case 'B': moveToRow(row_ + n); return true;
        case 'C': col_ = std::min(kAnsiColumns - 1, col_ + n); return true;
        case 'D': col_ = std::max(0, col_ - n); return true;
        case 'H':
        case 'f': {
            int col = csi.count > 1 ? std::max(1, csi.numbers[1]) : 1;
            moveToRow(n - 1);
            col_ = std::min(kAnsiColumns, col) - 1;
            return true;
        }
        case 'J': return eraseDisplay(std::max(0, csi.numbers[0]));
        case 'K': return eraseLine(std::max(0, csi.numbers[0]));
        case 's': savedRow_ = row_; savedCol_ = col_; return true;
        case 'u': row_ = savedRow_; col_ = savedCol_; return true;
        default: return false;
        }
    }

    bool rendition(const int* numbers, std::size_t count) {
        bool understood = true;
        for (std::size_t i = 0; i < count; ++i) {
            int p = numbers[i];
            if (p < 0) p = 0;
            if (p == 0) rendition_ = {};
            else if (p == 1) rendition_.bold = true;
            else if (p == 5) rendition_.blink = true;
            else if (p == 7) rendition_.reverse = true;
            else if (p == 22) rendition_.bold = false;
            else if (p == 25) rendition_.blink = false;
            else if (p == 27) rendition_.reverse = false;
            else if (p >= 30 && p <= 37) rendition_.foreground = p - 30;
            else if (p == 39) rendition_.foreground = 7;
            else if (p >= 40 && p <= 47) rendition_.background = p - 40;
            else if (p == 49) rendition_.background = 0;
            else if (p == 38 || p == 48) return false;  // the numbers after it are its colour
            else understood = false;  // the rest of the sequence still applies, as terminals do
        }
        return understood;
    }

    // The caller's screen: the last 25 rows of the picture.
    int screenTop() const { return std::max(0, picture_.rows - kScreenHeight); }

    bool eraseDisplay(int mode) {
        if (mode > 2) return false;
        ensureRow(row_);
        int top = screenTop(), bottom = picture_.rows - 1;
        if (mode == 2) {
            blank(top, 0, bottom, kAnsiColumns - 1);
            row_ = top;
            col_ = 0;
        } else if (mode == 0) {
            blank(row_, col_, std::min(bottom, row_ + kScreenHeight - 1), kAnsiColumns - 1);
        } else {
            blank(std::min(top, row_), 0, row_, col_);
        }
        return true;
    }

    bool eraseLine(int mode) {
        if (mode > 2) return false;
        ensureRow(row_);
        if (mode == 0) blank(row_, col_, row_, kAnsiColumns - 1);
        else if (mode == 1) blank(row_, 0, row_, col_);
        else blank(row_, 0, row_, kAnsiColumns - 1);
        return true;
    }

    // Blanks in the current colours from (row1, col1) to (row2, col2), both included.
    void blank(int row1, int col1, int row2, int col2) {
        Cell empty{' ', attr_};
        auto from = cellIndex(row1, col1);
        auto to = cellIndex(row2, col2);
        for (auto i = from; i <= to; ++i) picture_.cells[i] = empty;
    }

    // A move lands at most one screen below what is drawn, and never above the first row.
    void moveToRow(int row) {
        row_ = std::clamp(row, 0, std::min(picture_.rows + kScreenHeight, kAnsiMostRows) - 1);
        ensureRow(row_);
    }

    void ensureRow(int row) {
        if (row < picture_.rows) return;
        picture_.rows = row + 1;
        picture_.cells.resize(static_cast<std::size_t>(picture_.rows) * kAnsiColumns);
    }

    // In std::size_t: rows times columns does not fit an int for every file.
    static std::size_t cellIndex(int row, int col) {
        return static_cast<std::size_t>(row) * kAnsiColumns + static_cast<std::size_t>(col);
    }
    Cell& at(int row, int col) { return picture_.cells[cellIndex(row, col)]; }

    AnsiOptions options_;
    AnsiPicture picture_;
    Rendition rendition_;
    std::uint8_t attr_ = 0x07;  // of rendition_
    int row_ = 0, col_ = 0;
    int savedRow_ = 0, savedCol_ = 0;
};

}  // namespace

AnsiPicture drawAnsi(std::string_view bytes, AnsiOptions options) { return Painter(options).draw(bytes); }

}  // namespace dezidu
