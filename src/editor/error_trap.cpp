// Error messages and the trap that shows them.
#include "editor/error_trap.hpp"

#include <string_view>

#include "platform/machine/platform.hpp"
#include "toolkit/message_box.hpp"
#include "toolkit/video.hpp"

namespace dezidu {

namespace {

constexpr struct {
    int number;
    std::string_view message;
} kMessages[] = {
    {5, "ILLEGAL FUNCTION CALL"},
    {6, "OVERFLOW"},
    {7, "OUT OF MEMORY"},
    {9, "SEGMENT OR STACK EXPIRED"},
    {11, "DIVIDE BY 0"},
    {14, "OUT OF VARIABLE SPACE"},
    {24, "DEVICE TIMEOUT"},
    {25, "DEVICE FAULT"},
    {27, "NO PAPER"},
    {52, "IMPROPER FILE LOGIC"},
    {53, "FILE NOT ACCESSABLE"},
    {54, "BAD FILE MODE"},
    {55, "FILE IS OPEN"},
    {57, "DEVICE I/O"},
    {58, "FILE EXISTS"},
    {61, "DISK IS FULL"},
    {62, "UNEXPECTED END OF FILE"},
    {64, "BAD FILE NAME"},
    {67, "TOO MANY FILES OPEN"},
    {68, "DEVICE UNNAVAILABLE"},
    {70, "FILE LOCK"},
    {71, "DISK IS NOT READY"},
    {72, "DISK MEDIA ERROR"},
    {73, "ADVANCED FEATURE UNNAVAILABLE"},
    {74, "RENAME ACROSS DISKS"},
    {75, "BAD PATH/FILE"},
    {76, "PATH NOT FOUND"},
};

constexpr int kToneHertz = 50;
constexpr double kToneTicks = 5;

}  // namespace

// The location shows only for numbers that the table lacks: 61 gives "DISK IS FULL" wherever it
// happened, while 10 at location 300 gives "ERROR 10 AT PGM-CTR 300".
std::string errorMessage(int number, int location) {
    for (const auto& entry : kMessages)
        if (entry.number == number) return std::string(entry.message);
    return "ERROR " + std::to_string(number) + " AT PGM-CTR " + std::to_string(location);
}

void EditorErrorHandler(Platform& machine, int number, int location) {
    // Screen and cursor are both taken before the box is drawn and put back after the key, so the
    // editor's next step finds them as the failed step left them.
    auto saved = SaveScreen(machine);
    auto cursor = machine.console.cursor();
    ShowMessageBox(machine, errorMessage(number, location));
    machine.sound.tone(kToneHertz, kToneTicks);
    machine.keyboard.waitForKey();
    RestoreScreen(machine, saved);
    machine.console.locate(cursor.row, cursor.col);
}

void ErrorTrap::report(int number, int location) {
    ++reports_;
    try {
        EditorErrorHandler(machine_, number, location);
    } catch (...) {
        // The handler can fail too, for example when memory runs out again while it saves the
        // screen. The flag is set before the rethrow, so a step enclosing this one passes the
        // failure on instead of opening another box. It is never cleared.
        broken_ = true;
        throw;
    }
}

}  // namespace dezidu
