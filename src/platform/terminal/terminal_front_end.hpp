// The front end on a real terminal: CP437 glyphs and PC colours on whatever the terminal offers,
// drawn by the renderer; keys from terminal input, the bell, and the lock keys of the Linux console.
#pragma once

#include <memory>
#include <optional>
#include <string>

#include "platform/machine/front_end.hpp"
#include "platform/terminal/terminal_renderer.hpp"

namespace dezidu {

class TerminalKeys;

class TerminalFrontEnd final : public FrontEnd {
public:
    TerminalFrontEnd();  // the curses screen must be open
    ~TerminalFrontEnd() override;

    // `screen` is the machine's own screen memory, which outlives the front end's use of it:
    // after a resize the front end shows it again from there.
    void present(const ScreenMemory& screen, const CursorState& cursor) override;
    std::string readKey(std::optional<Microseconds> timeout) override;
    void watchAlso(int descriptor) override;
    LockFlags lockFlags() override;
    bool lockFlagsChangeSilently() const override { return onLinuxConsole_; }
    void bell() override;
    void tone(int hertz, Microseconds duration) override;
    void sleep(Microseconds duration) override;
    CalendarDate today() override;
    // Where the terminal has fewer than sixteen colours, a bright background shows dark.
    void setBrightBackgrounds(bool on) override;

private:
    bool tooSmall() const;
    void showSizeNotice();
    void clearForRenderer();

    bool utf8_ = false;
    bool onLinuxConsole_ = false;
    TerminalRenderer renderer_;
    std::optional<CursorState> shownCursor_;
    bool wholeScreenStale_ = true;
    bool cursesHasDrawn_ = false;
    const ScreenMemory* screen_ = nullptr;  // the screen memory last presented
    CursorState cursor_;
    std::unique_ptr<TerminalKeys> keys_;
};

}  // namespace dezidu
