// The machine the program runs on: screen memory and console, keyboard, speaker, files and clock,
// all on one front end. One Platform lives for the whole process.
#pragma once

#include <cstddef>

#include "platform/machine/calendar_date.hpp"
#include "platform/machine/console.hpp"
#include "platform/files/files.hpp"
#include "platform/machine/front_end.hpp"
#include "platform/machine/keyboard.hpp"
#include "platform/machine/screen_memory.hpp"
#include "platform/machine/sound.hpp"

namespace dezidu {

class FileSystem;

// The longest text string; an operation that would make one longer fails with error 15.
constexpr std::size_t kDefaultLongestString = std::size_t{256} * 1024 * 1024;

class Platform {
public:
    explicit Platform(FrontEnd& frontEnd);
    Platform(FrontEnd& frontEnd, FileSystem& fileSystem);

    Platform(const Platform&) = delete;
    Platform& operator=(const Platform&) = delete;

    FrontEnd& frontEnd;
    ScreenMemory screen;
    Console console{screen};
    Keyboard keyboard;
    Sound sound;
    Files files;
    std::size_t longestString = kDefaultLongestString;

    // Shows the screen and the cursor on the front end as they are now.
    void present();

    // Switches to the 80x25 colour text screen, the only display mode the program uses.
    void setTextMode();

    CalendarDate today() { return frontEnd.today(); }

    // Error 15 when a string would grow to `newLength`.
    void checkStringLength(std::size_t newLength) const;
};

}  // namespace dezidu
