// The front end on a real terminal: CP437 glyphs and PC colours on whatever the terminal offers,
// drawn by the renderer; keys from terminal input through ncursesw, the bell, and the lock keys
// of the Linux console.
#pragma once

#include <optional>
#include <string>

#include "platform/machine/front_end.hpp"
#include "platform/terminal/terminal_renderer.hpp"

namespace dezidu {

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

private:
    bool tooSmall() const;
    void showSizeNotice();
    void clearForRenderer();
    std::string keyFor(int result, unsigned ch);

    bool utf8_ = false;
    bool onLinuxConsole_ = false;
    TerminalRenderer renderer_;
    std::optional<CursorState> shownCursor_;
    bool wholeScreenStale_ = true;
    ScreenMemory lastScreen_;
    CursorState lastCursor_;
    bool presentedOnce_ = false;
};

}  // namespace dezidu
