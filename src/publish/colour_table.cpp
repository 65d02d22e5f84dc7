#include "publish/colour_table.hpp"

#include "platform/machine/text_fields.hpp"

namespace dezidu {

const std::array<std::string_view, kColourCount> ColourTable = {
    "",
    "\x1b[0;34m",  // blue
    "\x1b[0;32m",  // green
    "\x1b[0;36m",  // cyan
    "\x1b[0;31m",  // red
    "\x1b[0;35m",  // magenta
    "\x1b[0;33m",  // brown
    "\x1b[0;37m",  // light grey
    "\x1b[1;30m",  // dark grey
    "\x1b[1;34m",  // light blue
    "\x1b[1;32m",  // light green
    "\x1b[1;36m",  // light cyan
    "\x1b[1;31m",  // light red
    "\x1b[1;35m",  // light magenta
    "\x1b[1;33m",  // yellow
    "\x1b[1;37m",  // white
};

std::string_view colourEntry(std::string_view colourSetting) {
    double number = numberAtStart(colourSetting);
    // Compared before the conversion, so that a huge number cannot overflow it.
    if (!(number > -0.5 && number < kColourCount)) return ColourTable[0];
    auto index = roundToWhole(number);
    if (index < 0 || index >= kColourCount) return ColourTable[0];
    return ColourTable[static_cast<std::size_t>(index)];
}

}  // namespace dezidu
