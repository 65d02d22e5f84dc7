// The front end of a command that runs without a terminal (from a script, from cron): nothing is
// shown, no key can come, and the date is the local clock's.
#pragma once

#include "platform/machine/front_end.hpp"

namespace dezidu {

class ScreenlessFrontEnd final : public FrontEnd {
public:
    void present(const ScreenMemory&, const CursorState&) override {}
    // There is no keyboard: a wait for a key is a fault of the caller (std::logic_error).
    std::string readKey(std::optional<Microseconds> timeout) override;
    LockFlags lockFlags() override { return {}; }
    bool lockFlagsChangeSilently() const override { return false; }
    void bell() override {}
    void tone(int, Microseconds) override {}
    void sleep(Microseconds) override {}
    CalendarDate today() override { return localToday(); }
};

}  // namespace dezidu
