// Drop files as the common board packages write them, for the door's tests.
#pragma once

#include <map>
#include <string>
#include <vector>

namespace dezidu::testing {

// A DOOR.SYS of `lines` lines (52 or 31) with the fields a board writes; `fields` replaces some
// (by line number, from 1). Each line ends in `lineEnd`.
inline std::string doorSys(std::map<int, std::string> fields = {}, int lines = 52, const std::string& lineEnd = "\r\n") {
    std::map<int, std::string> typical = {
        {1, "COM1:"}, {2, "38400"}, {3, "8"}, {4, "1"}, {5, "38400"}, {6, "Y"}, {7, "Y"}, {8, "Y"}, {9, "Y"},
        {10, "Jane Doe"}, {11, "Springfield, IL"}, {12, "555-0199"}, {13, "555-0100"}, {14, "SECRET"},
        {15, "110"}, {16, "42"}, {17, "03/14/88"}, {18, "7560"}, {19, "126"}, {20, "GR"}, {21, "23"}, {22, "Y"},
        {23, "1,2,3"}, {24, "7"}, {25, "12/31/99"}, {26, "1"}, {27, "Y"}, {28, "0"}, {29, "0"}, {30, "0"},
        {31, "9999"}, {32, "03/14/88"}, {33, "/bbs/files"}, {34, "/bbs/doors"}, {35, "Sysop"}, {36, "Stud"},
        {37, "00:05"}, {38, "Y"}, {39, "Y"}, {40, "Y"}, {41, "14"}, {42, "999"}, {43, "03/14/88"},
        {44, "00:00"}, {45, "00:00"}, {46, "9999"}, {47, "0"}, {48, "0"}, {49, "0"}, {50, "None"}, {51, "0"}, {52, "0"}};
    for (auto& [line, value] : fields) typical[line] = value;
    std::string text;
    for (int line = 1; line <= lines; ++line) text += typical[line] + lineEnd;
    return text;
}

// A DOOR32.SYS of comm type `type` (`handle` its descriptor for type 2); `fields` as above.
inline std::string door32Sys(int type, int handle = 0, std::map<int, std::string> fields = {},
                             const std::string& lineEnd = "\r\n") {
    std::map<int, std::string> typical = {{1, std::to_string(type)}, {2, std::to_string(handle)}, {3, "38400"},
                                          {4, "Board 1.0"}, {5, "1"}, {6, "Jane Doe"}, {7, "Stud"}, {8, "110"},
                                          {9, "126"}, {10, "1"}, {11, "1"}};
    for (auto& [line, value] : fields) typical[line] = value;
    std::string text;
    for (int line = 1; line <= 11; ++line) text += typical[line] + lineEnd;
    return text;
}

}  // namespace dezidu::testing
