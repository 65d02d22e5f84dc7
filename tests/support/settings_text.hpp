// The bytes of a dezidu.cfg for a test: the seven settings, each line ended by CR LF, the
// example settings unless a test says otherwise.
#pragma once

#include <string>
#include <vector>

namespace dezidu::testing {

struct SettingsText {
    std::string divider1 = "=";
    std::string divider2 = "-";
    std::string divider1Colour = "12";
    std::string divider2Colour = "14";
    std::string textColour = "11";
    std::string plainPath = "NEWS.TXT";
    std::string ansiPath = "NEWS.ANS";
    std::vector<std::string> moreLines;  // after the seventh

    std::string bytes() const {
        std::string text;
        for (const auto* line : {&divider1, &divider2, &divider1Colour, &divider2Colour, &textColour, &plainPath,
                                 &ansiPath})
            text += *line + "\r\n";
        for (const auto& line : moreLines) text += line + "\r\n";
        return text;
    }
};

// The example settings with the news files `plainPath` and `ansiPath`.
inline std::string settingsBytes(std::string plainPath = "NEWS.TXT", std::string ansiPath = "NEWS.ANS") {
    SettingsText settings;
    settings.plainPath = std::move(plainPath);
    settings.ansiPath = std::move(ansiPath);
    return settings.bytes();
}

}  // namespace dezidu::testing
