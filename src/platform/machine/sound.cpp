/*
 * Both sounds present the screen first, so that it is current while they play, and turn their
 * lengths from ticks into microseconds.
 */
#include "platform/machine/sound.hpp"

#include "platform/base/platform_error.hpp"
#include "platform/machine/console.hpp"

namespace dezidu {

Microseconds ticks(double count) {
    // The fraction is cut off: 8 ticks give 439,560 microseconds.
    return Microseconds{static_cast<long long>(count * 1'000'000.0 / kTicksPerSecond)};
}

void Sound::beep() {
    presentScreen(frontEnd_, console_);
    frontEnd_.bell();
    frontEnd_.sleep(ticks(8));
}

void Sound::tone(int hertz, double tickCount) {
    if (hertz < 37 || tickCount < 0) throw PlatformError(err::illegalFunctionCall, "tone out of range");
    presentScreen(frontEnd_, console_);
    frontEnd_.tone(hertz, ticks(tickCount));
}

}  // namespace dezidu
