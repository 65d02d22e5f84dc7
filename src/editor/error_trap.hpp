// The editor's error trap. Every step of the editor runs through `ErrorTrap::step`: a failure
// in the step is named in the message box, a key is awaited, the screen is put back, and the
// editor goes on with the step after the one that failed.
#pragma once

#include <new>
#include <string>
#include <utility>

#include "platform/base/platform_error.hpp"

namespace dezidu {

class Platform;

// The words shown for an error number: the table's message, or "ERROR n AT PGM-CTR m".
std::string errorMessage(int number, int location);

// Shows the message for `number` at `location` in the message box over the saved screen,
// sounds the low tone, waits for one key straight from the keyboard (keys pending for the
// editor stay pending) and restores the screen.
void EditorErrorHandler(Platform& machine, int number, int location);

// Where in the editor a step stands; shown in the generic message.
namespace step_at {
constexpr int emptyText = 100, expandTabs = 110, videoSegment = 120, clampCursor = 130, readLocks = 140;
constexpr int entryFrame = 150, entryStatus = 160;
constexpr int redraw = 200, placeCursor = 210, lockPoll = 220, readKey = 230, waitForInput = 240;
constexpr int command = 300;
constexpr int saveOpen = 400, saveWrite = 410, saveClose = 420, saveName = 430;
constexpr int leaveZoom = 500, endFrame = 510, endStatus = 520, endRedraw = 530;
}  // namespace step_at

class ErrorTrap {
public:
    explicit ErrorTrap(Platform& machine) : machine_(machine) {}

    // Runs one step. A failure in it is reported and the step is left there: true when the
    // step ran through, false when it failed. A failure while a report is on the screen is
    // not caught again.
    template <class Step>
    bool step(int location, Step&& run) {
        try {
            std::forward<Step>(run)();
            return true;
        } catch (const PlatformError& error) {
            if (broken_) throw;
            report(error.number(), location);
        } catch (const std::bad_alloc&) {
            if (broken_) throw;
            report(err::outOfMemory, location);
        }
        return false;
    }

    int reports() const { return reports_; }

private:
    void report(int number, int location);

    Platform& machine_;
    int reports_ = 0;
    bool broken_ = false;  // a report itself failed: the failure goes on up, past every step
};

}  // namespace dezidu
