// The seven settings of the program, all held as text.
#pragma once

#include <string>

namespace dezidu {

struct Settings {
    std::string divider1;        // first divider character
    std::string divider2;        // second divider character
    std::string divider1Colour;  // colour numbers, as decimal text
    std::string divider2Colour;
    std::string textColour;
    std::string asciiPath;       // the plain news file
    std::string ansiPath;        // the coloured news file
    friend bool operator==(const Settings&, const Settings&) = default;
};

}  // namespace dezidu
