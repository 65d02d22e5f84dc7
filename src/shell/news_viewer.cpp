#include "shell/news_viewer.hpp"

#include <algorithm>

#include "platform/machine/key_codes.hpp"
#include "platform/machine/platform.hpp"

namespace dezidu {

namespace {

constexpr std::uint8_t kStatusAttr = 0x70;  // black on light grey
constexpr std::uint8_t kBlankAttr = 0x07;
constexpr std::string_view kKeys = "Up Down PgUp PgDn Home End  Esc/q: leave ";
constexpr std::size_t kReadOnPiece = 4 * 1024 * 1024;  // read on between two looks at the keyboard

void drawRows(ScreenMemory& screen, AnsiPages& pages, std::int64_t top) {
    auto rows = pages.rows(top, kViewRows);
    for (int row = 1; row <= kViewRows; ++row)
        for (int col = 1; col <= kScreenCols; ++col) {
            auto i = static_cast<std::size_t>(row - 1);
            screen.setCell(row, col, i < rows.size() ? rows[i][static_cast<std::size_t>(col - 1)] : Cell{' ', kBlankAttr});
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
std::int64_t topAfter(const std::string& key, std::int64_t top, AnsiPages& pages) {
    if (key == "\x1b" || key == "q" || key == "Q") return -1;
    std::int64_t moved = top;
    if (key == extendedKey(scan::Down)) moved = top + 1;
    else if (key == extendedKey(scan::Up)) moved = top - 1;
    else if (key == extendedKey(scan::PgDn) || key == " ") moved = top + kPageRows;
    else if (key == extendedKey(scan::PgUp)) moved = top - kPageRows;
    else if (key == extendedKey(scan::Home)) moved = 0;
    else if (key == extendedKey(scan::End)) pages.rowCount();
    // Rows past the page moved to must be known to tell whether it is the last.
    if (key != extendedKey(scan::End)) pages.indexTo(std::max<std::int64_t>(moved, 0) + kViewRows);
    std::int64_t last = std::max<std::int64_t>(0, pages.rowsKnown() - kViewRows);
    if (key == extendedKey(scan::End)) moved = last;
    return std::clamp<std::int64_t>(moved, 0, last);
}

// A wait for a key that also wakes when more of the stream being shown has come.
class StreamWatched {
public:
    StreamWatched(FrontEnd& frontEnd, int stream) : frontEnd_(frontEnd) { frontEnd_.watchAlso(stream); }
    ~StreamWatched() { frontEnd_.watchAlso(-1); }
    StreamWatched(const StreamWatched&) = delete;
    StreamWatched& operator=(const StreamWatched&) = delete;

private:
    FrontEnd& frontEnd_;
};

// The next key; while none waits, the file is read on and the status line kept up to date (and
// the rows, while the screen is not full yet). A stream is read only as far as it has come: when
// nothing more has, the wait is for a key or for more of it, whichever comes first.
// The screen is shown before the keyboard is first looked at: the first screen goes out at once,
// and curses, whose first look at the keys would draw its own blank screen, has drawn already.
std::string nextKey(Platform& machine, const NewsView& view, std::int64_t top) {
    for (;;) {
        machine.present();
        std::string key = machine.keyboard.poll();
        if (!key.empty() || view.pages->complete()) return key.empty() ? machine.keyboard.waitForKey() : key;
        std::int64_t known = view.pages->rowsKnown();
        view.pages->indexMore(kReadOnPiece);
        if (known < top + kViewRows && view.pages->rowsKnown() != known) drawRows(machine.screen, *view.pages, top);
        drawStatus(machine.screen, viewerStatusLine(view, top));
        if (view.pages->waitingForMore()) {
            machine.present();
            StreamWatched watched(machine.frontEnd, view.pages->streamToWatch());
            machine.keyboard.waitForInput();
        }
    }
}

}  // namespace

std::string viewerStatusLine(const NewsView& view, std::int64_t top) {
    std::int64_t rows = view.pages->rowsKnown();
    std::string of = std::to_string(rows) + (view.pages->complete() ? "" : "+");
    std::string first = std::to_string(top + 1), last = std::to_string(std::min(rows, top + kViewRows));
    const std::size_t room = kScreenCols - kKeys.size() - 2;  // for the name and the figures
    // The longest form that leaves the name some room.
    const std::string forms[] = {"rows " + first + "-" + last + " of " + of, first + "-" + last + " of " + of, first + " of " + of};
    std::string shown = forms[2];
    for (const auto& form : forms)
        if (form.size() + 8 <= room) {
            shown = form;
            break;
        }
    if (rows == 0 && view.pages->complete()) shown = "empty";
    std::string right = shown + "  " + std::string(kKeys);
    std::size_t nameRoom = kScreenCols - std::min<std::size_t>(kScreenCols, right.size() + 3);  // a blank before, two after
    std::string name = view.name;
    if (name.size() > nameRoom) name = nameRoom > 3 ? "..." + name.substr(name.size() - (nameRoom - 3)) : name.substr(0, nameRoom);
    std::string line = " " + name;
    line.resize(kScreenCols - std::min<std::size_t>(kScreenCols - 1, right.size()), ' ');
    return (line + right).substr(0, kScreenCols);
}

void runNewsViewer(Platform& machine, const NewsView& view) {
    BrightBackgrounds bright(machine.frontEnd, view.pages->options().iceColours);
    machine.setTextMode();
    machine.console.showCursor(false);
    std::int64_t top = 0;
    while (top >= 0) {
        drawRows(machine.screen, *view.pages, top);
        drawStatus(machine.screen, viewerStatusLine(view, top));
        top = topAfter(nextKey(machine, view, top), top, *view.pages);
    }
    machine.setTextMode();
    machine.present();
}

}  // namespace dezidu
