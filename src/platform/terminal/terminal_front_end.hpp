// The front end on a real terminal, through ncursesw: CP437 glyphs and PC colours on whatever the
// terminal offers, keys from terminal input, the bell, and the lock keys of the Linux console.
#pragma once

#include <memory>
#include <optional>

#include "platform/machine/front_end.hpp"

namespace dezidu {

class TerminalKeys;

class TerminalFrontEnd final : public FrontEnd {
public:
    TerminalFrontEnd();  // the curses screen must be open
    ~TerminalFrontEnd() override;

    void present(const ScreenMemory& screen, const CursorState& cursor) override;
    std::string readKey(std::optional<Microseconds> timeout) override;
    LockFlags lockFlags() override;
    bool lockFlagsChangeSilently() const override { return onLinuxConsole_; }
    void bell() override;
    void tone(int hertz, Microseconds duration) override;
    void sleep(Microseconds duration) override;
    CalendarDate today() override;
    // Where the terminal has too few colours or colour pairs, a bright background shows dark.
    void setBrightBackgrounds(bool on) override;

private:
    enum class ColourMode { none, eight, sixteen };

    short pairFor(int fg, int bg) const;  // the colour pair of a PC foreground and background
    bool tooSmall() const;
    void showSizeNotice();
    void drawCell(int row, int col, Cell cell);

    ColourMode colourMode_ = ColourMode::none;
    int foregrounds_ = 8;
    int firstPair_ = 0;
    bool utf8_ = false;
    bool onLinuxConsole_ = false;
    bool brightBackgrounds_ = false;
    bool brightPairsMade_ = false;  // the colour pairs of the bright backgrounds
    ScreenMemory shown_;
    std::optional<CursorState> shownCursor_;
    bool wholeScreenStale_ = true;
    ScreenMemory lastScreen_;
    CursorState lastCursor_;
    bool presentedOnce_ = false;
    std::unique_ptr<TerminalKeys> keys_;
};

}  // namespace dezidu
