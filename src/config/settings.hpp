// The settings of the program: the seven of the first seven lines of dezidu.cfg, all held as
// text, and the optional `name = value` lines after them (see settings_lines.hpp).
#pragma once

#include <string>
#include <vector>

namespace dezidu {

struct Settings {
    std::string divider1;        // first divider character
    std::string divider2;        // second divider character
    std::string divider1Colour;  // colour numbers, as decimal text
    std::string divider2Colour;
    std::string textColour;
    std::string asciiPath;       // the plain news file
    std::string ansiPath;        // the coloured news file

    // Named settings, from the lines after the seventh; each as its table entry defaults it.
    std::string htmlPath{};      // html: the web page of the news; "" none
    std::string feedPath{};      // feed: the Atom feed of the news; "" none
    std::string boardName{};     // board: the board's name, CP437
    std::string boardUrl{};      // url: where the web page is served
    int feedEntries = 50;        // entries: the most bulletins in the feed
    bool ice = false;            // ice: bright backgrounds instead of blinking
    bool pipeCodes = false;      // codes = pipe: pipe codes in a body are colours
    bool keepHead = false;       // head = keep: text above the first bulletin stays on top

    // Every line after the seventh as it was read, in order, for writing back unchanged; blank
    // lines at the end of the file are not kept.
    std::vector<std::string> moreLines{};

    friend bool operator==(const Settings&, const Settings&) = default;
};

}  // namespace dezidu
