// The speaker: the beep, tones, and pauses measured in clock ticks of 1/18.2 s.
#pragma once

#include "platform/machine/front_end.hpp"

namespace dezidu {

class Console;

constexpr double kTicksPerSecond = 18.2;

Microseconds ticks(double count);

class Sound {
public:
    // The sounds show `console`'s screen before they start.
    Sound(FrontEnd& frontEnd, const Console& console) : frontEnd_(frontEnd), console_(console) {}

    // Present, then a tone of about 800 Hz and a pause of 8 ticks.
    void beep();
    // Present, then `hertz` 37 or more (else error 5) for `tickCount` ticks; returns when it is over.
    void tone(int hertz, double tickCount);

private:
    FrontEnd& frontEnd_;
    const Console& console_;
};

}  // namespace dezidu
