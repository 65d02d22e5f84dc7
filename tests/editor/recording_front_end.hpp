// A headless front end that also keeps every frame presented, for tests that follow messages
// which come and go while the program waits.
#pragma once

#include <string>
#include <vector>

#include "headless/headless_front_end.hpp"

namespace dezidu::testing {

class RecordingFrontEnd final : public FrontEnd {
public:
    HeadlessFrontEnd inner;
    std::vector<ScreenMemory> frames;

    void present(const ScreenMemory& screen, const CursorState& cursor) override {
        frames.push_back(screen);
        inner.present(screen, cursor);
    }
    std::string readKey(std::optional<Microseconds> timeout) override { return inner.readKey(timeout); }
    LockFlags lockFlags() override { return inner.lockFlags(); }
    bool lockFlagsChangeSilently() const override { return inner.lockFlagsChangeSilently(); }
    void bell() override { inner.bell(); }
    void tone(int hertz, Microseconds duration) override { inner.tone(hertz, duration); }
    void sleep(Microseconds duration) override { inner.sleep(duration); }
    CalendarDate today() override { return inner.today(); }

    // The words inside the message box of each presented frame that shows one, in order; a
    // frame presented again unchanged (for the tone, then for the wait) counts once.
    std::vector<std::string> messages() const {
        std::vector<std::string> found;
        for (std::size_t i = 0; i < frames.size(); ++i) {
            const auto& frame = frames[i];
            if (i > 0 && frames[i - 1] == frame) continue;
            if (frame.cell(14, 20).ch != 213 || frame.cell(16, 60).ch != 190) continue;
            auto inside = frame.rowText(15).substr(20, 39);
            auto first = inside.find_first_not_of(' ');
            found.push_back(first == std::string::npos ? "" : inside.substr(first, inside.find_last_not_of(' ') - first + 1));
        }
        return found;
    }
};

}  // namespace dezidu::testing
