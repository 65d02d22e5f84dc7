#include "shell/news_viewer.hpp"

#include <algorithm>

#include "platform/machine/key_codes.hpp"
#include "platform/machine/platform.hpp"

namespace dezidu {

namespace {

constexpr std::uint8_t kStatusAttr = 0x70;  // black on light grey
constexpr std::uint8_t kBlankAttr = 0x07;
constexpr const char* kKeys = "Up Down PgUp PgDn Home End  Esc/q: leave ";

int lastTop(const NewsView& view) { return std::max(0, view.picture.rows - kViewRows); }

void drawRows(ScreenMemory& screen, const AnsiPicture& picture, int top) {
    for (int row = 1; row <= kViewRows; ++row)
        for (int col = 1; col <= kScreenCols; ++col) {
            int shown = top + row;
            screen.setCell(row, col, shown <= picture.rows ? picture.cell(shown, col) : Cell{' ', kBlankAttr});
        }
}

void drawStatus(ScreenMemory& screen, const std::string& text) {
    for (int col = 1; col <= kScreenCols; ++col)
        screen.setCell(kScreenRows, col, {static_cast<std::uint8_t>(text[static_cast<std::size_t>(col - 1)]), kStatusAttr});
}

// The bright backgrounds are the viewer's own: the screen shows blink again after it.
class BrightBackgrounds {
public:
    BrightBackgrounds(FrontEnd& frontEnd, bool on) : frontEnd_(frontEnd), on_(on) {
        if (on_) frontEnd_.setBrightBackgrounds(true);
    }
    ~BrightBackgrounds() {
        if (on_) frontEnd_.setBrightBackgrounds(false);
    }
    BrightBackgrounds(const BrightBackgrounds&) = delete;
    BrightBackgrounds& operator=(const BrightBackgrounds&) = delete;

private:
    FrontEnd& frontEnd_;
    bool on_;
};

// The new first row after `key`, or -1 when the key leaves.
int topAfter(const std::string& key, int top, int last) {
    if (key == "\x1b" || key == "q" || key == "Q") return -1;
    int moved = top;
    if (key == extendedKey(scan::Down)) moved = top + 1;
    else if (key == extendedKey(scan::Up)) moved = top - 1;
    else if (key == extendedKey(scan::PgDn) || key == " ") moved = top + kPageRows;
    else if (key == extendedKey(scan::PgUp)) moved = top - kPageRows;
    else if (key == extendedKey(scan::Home)) moved = 0;
    else if (key == extendedKey(scan::End)) moved = last;
    return std::clamp(moved, 0, last);
}

}  // namespace

std::string viewerStatusLine(const NewsView& view, int top) {
    int rows = view.picture.rows;
    std::string shown = rows == 0 ? "empty"
                                  : "rows " + std::to_string(top + 1) + "-" + std::to_string(std::min(rows, top + kViewRows)) +
                                        " of " + std::to_string(rows);
    std::string right = shown + "  " + kKeys;
    if (right.size() > kScreenCols / 2 + 20) right = shown + " ";  // a file of millions of rows
    std::size_t room = kScreenCols - right.size() - 3;  // a blank before the name and two after it
    std::string name = view.name;
    if (name.size() > room) name = "..." + name.substr(name.size() - (room - 3));
    std::string line = " " + name;
    line.resize(kScreenCols - right.size(), ' ');
    return line + right;
}

void runNewsViewer(Platform& machine, const NewsView& view) {
    BrightBackgrounds bright(machine.frontEnd, view.picture.iceColours);
    machine.setTextMode();
    machine.console.showCursor(false);
    int top = 0;
    while (top >= 0) {
        drawRows(machine.screen, view.picture, top);
        drawStatus(machine.screen, viewerStatusLine(view, top));
        top = topAfter(machine.keyboard.waitForKey(), top, lastTop(view));
    }
    machine.setTextMode();
    machine.present();
}

}  // namespace dezidu
