// A front end without a terminal, for tests: keys come from a script, every presented frame can
// be inspected, and the clock, the date and the lock keys are the test's to set.
#pragma once

#include <deque>
#include <stdexcept>
#include <string>
#include <variant>
#include <vector>

#include "platform/machine/front_end.hpp"

namespace dezidu {

// Thrown when the program waits for a key after the script has run out.
struct ScriptExhausted : std::runtime_error {
    ScriptExhausted() : std::runtime_error("the key script ran out while the program waited for a key") {}
};

struct ToneRecord {
    int hertz;
    Microseconds duration;
    friend bool operator==(const ToneRecord&, const ToneRecord&) = default;
};

class HeadlessFrontEnd final : public FrontEnd {
public:
    // Appends keys written in key-script notation ("Hello<Enter><F2>").
    void type(std::string_view script);
    // Appends key codes one by one as they are (an extended key stays whole).
    void pressKeys(std::string_view codes);
    // Appends a change of the lock keys; a wait that reaches it wakes without a key.
    void changeLocks(LockFlags flags);
    // Appends a request to end, as a hang-up or SIGTERM makes one: every read of the keyboard
    // that reaches it, a wait or a poll, throws TerminationRequested{signal}, as the real
    // terminal does once such a signal has come.
    void requestTermination(int signal);
    std::size_t keysLeft() const { return script_.size(); }

    // The last frame presented, and how many were presented.
    const ScreenMemory& screen() const { return frame_; }
    const CursorState& cursor() const { return cursor_; }
    int framesPresented() const { return frames_; }
    // One row of the last frame as UTF-8 glyphs, with trailing blanks removed.
    std::string row(int row) const;

    int bells() const { return bells_; }
    const std::vector<ToneRecord>& tones() const { return tones_; }
    Microseconds elapsed() const { return elapsed_; }  // time spent in sounds and sleeps
    void setToday(CalendarDate date) { today_ = date; }
    void setLockFlags(LockFlags flags) { locks_ = flags; }
    void setLockFlagsChangeSilently(bool silent) { silentLocks_ = silent; }
    int waits() const { return waits_; }  // reads that were allowed to block

    void present(const ScreenMemory& screen, const CursorState& cursor) override;
    std::string readKey(std::optional<Microseconds> timeout) override;
    LockFlags lockFlags() override { return locks_; }
    bool lockFlagsChangeSilently() const override { return silentLocks_; }
    void bell() override { ++bells_; }
    void tone(int hertz, Microseconds duration) override;
    void sleep(Microseconds duration) override { elapsed_ += duration; }
    CalendarDate today() override { return today_; }
    void setBrightBackgrounds(bool on) override { brightBackgrounds_ = on; }
    bool brightBackgrounds() const { return brightBackgrounds_; }
    // Whether bit 7 meant a bright background when the last frame was presented.
    bool frameBrightBackgrounds() const { return frameBrightBackgrounds_; }

private:
    struct Termination {
        int signal;
    };
    using Step = std::variant<std::string, LockFlags, Termination>;
    std::deque<Step> script_;
    ScreenMemory frame_;
    CursorState cursor_;
    int frames_ = 0;
    int bells_ = 0;
    std::vector<ToneRecord> tones_;
    Microseconds elapsed_{0};
    CalendarDate today_{1994, 3, 7};
    LockFlags locks_;
    bool silentLocks_ = false;
    bool brightBackgrounds_ = false;
    bool frameBrightBackgrounds_ = false;
    int waits_ = 0;
    long pollsWithoutWait_ = 0;
};

}  // namespace dezidu
