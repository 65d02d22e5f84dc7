// The speaker: the beep, tones, and pauses measured in clock ticks of 1/18.2 s.
#pragma once

#include <functional>

#include "platform/machine/front_end.hpp"

namespace dezidu {

constexpr double kTicksPerSecond = 18.2;

Microseconds ticks(double count);

class Sound {
public:
    Sound(FrontEnd& frontEnd, std::function<void()> presentScreen)
        : frontEnd_(frontEnd), presentScreen_(std::move(presentScreen)) {}

    // A tone of about 800 Hz, then a pause of 8 ticks.
    void beep();
    // `hertz` 37 or more (else error 5) for `tickCount` ticks; returns when it is over.
    void tone(int hertz, double tickCount);

private:
    FrontEnd& frontEnd_;
    std::function<void()> presentScreen_;
};

}  // namespace dezidu
