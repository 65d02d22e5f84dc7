/*
 * Ties the parts of the machine to one front end and, in the shorter constructor, to the system's
 * file system. Keyboard and sound keep references to the console, which is therefore declared, and
 * so built, before them.
 */
#include "platform/machine/platform.hpp"

#include "platform/files/file_system.hpp"
#include "platform/base/platform_error.hpp"

namespace dezidu {

Platform::Platform(FrontEnd& frontEnd) : Platform(frontEnd, systemFileSystem()) {}

Platform::Platform(FrontEnd& fe, FileSystem& fileSystem)
    : frontEnd(fe),
      keyboard(fe, console),
      sound(fe, console),
      files(fileSystem) {}

void Platform::present() { presentScreen(frontEnd, console); }

void Platform::setTextMode() {
    console.setColour(7, 0);
    console.clearScreen();
    console.showCursor(true);
}

void Platform::checkStringLength(std::size_t newLength) const {
    // A length equal to longestString still passes.
    if (newLength > longestString) throw PlatformError(err::stringTooLong, "a string would grow too long");
}

}  // namespace dezidu
