// What the fault tests look at after a run on a failing disk: the files the failed calls were
// about, the temporaries a replacement may leave, and the unhandled-error report on the screen.
#pragma once

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "platform/machine/screen_memory.hpp"
#include "support/faulty_file_system.hpp"

namespace dezidu::testing {

inline std::string lowerCase(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::tolower(c); });
    return text;
}

// The last parts of the paths of the failed calls, a temporary standing for the file it replaces.
inline std::set<std::string> failedFiles(const FaultyFileSystem& disk) {
    std::set<std::string> files;
    for (auto path : disk.failedPaths()) {
        path = path.substr(path.find_last_of('/') + 1);
        auto temporary = path.find(".dezidu-");
        if (temporary != std::string::npos) path = path.substr(1, temporary - 1);
        files.insert(path.empty() ? "." : path);
    }
    return files;
}

// True when `report` names, without regard to case, one of the files whose calls failed.
inline bool namesAFailedFile(const std::string& report, const FaultyFileSystem& disk) {
    for (const auto& file : failedFiles(disk))
        if (lowerCase(report).find(lowerCase(file)) != std::string::npos) return true;
    return false;
}

// The temporaries of replacements left in a folder.
inline std::vector<std::string> temporariesIn(const std::filesystem::path& folder = ".") {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        auto name = entry.path().filename().string();
        if (name.find(".dezidu-") != std::string::npos) names.push_back(name);
    }
    std::sort(names.begin(), names.end());
    return names;
}

// True when a row of the screen reads exactly "Error n" (the unhandled-error report).
inline bool showsErrorReport(const ScreenMemory& screen, int number) {
    for (int row = 1; row <= kScreenRows; ++row) {
        auto text = screen.rowText(row);
        if (text.substr(0, text.find_last_not_of(' ') + 1) == "Error " + std::to_string(number)) return true;
    }
    return false;
}

inline bool showsText(const ScreenMemory& screen, std::string_view text) {
    for (int row = 1; row <= kScreenRows; ++row)
        if (screen.rowText(row).find(text) != std::string::npos) return true;
    return false;
}

}  // namespace dezidu::testing
