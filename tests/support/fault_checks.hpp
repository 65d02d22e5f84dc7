// What the fault tests look at after a run on a failing disk: the files the failed calls were
// about, the temporaries a replacement may leave, and the unhandled-error report on the screen.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <initializer_list>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "platform/machine/screen_memory.hpp"
#include "support/faulty_file_system.hpp"

namespace dezidu::testing {

// Every operation of the file system, from its one table.
inline const std::vector<Operation> kEveryOperation = [] {
    std::vector<Operation> every;
    for (const auto& entry : kOperationTable) every.push_back(entry.op);
    return every;
}();

// How often each operation is called: before the step under test, and up to its end.
using CallCounts = std::map<Operation, int>;

inline int callsOf(const CallCounts& counts, Operation op) {
    auto found = counts.find(op);
    return found == counts.end() ? 0 : found->second;
}

// Runs `check(disk)` once for each call of the step, that call made to fail with EIO (once, and
// from then on), under a trace that names the fault. Gives the number of runs.
template <typename Check>
int forEachFailingCall(const CallCounts& before, const CallCounts& total, Check&& check) {
    int runs = 0;
    for (Operation op : kEveryOperation) {
        for (bool fromThenOn : {false, true}) {
            for (int nth = callsOf(before, op) + 1; nth <= callsOf(total, op); ++nth) {
                SCOPED_TRACE(std::string(operationName(op)) + " #" + std::to_string(nth) + (fromThenOn ? " and after" : " once"));
                FaultyFileSystem disk;
                disk.failAt(op, nth, EIO, fromThenOn);
                check(disk);
                ++runs;
            }
        }
    }
    return runs;
}

// Runs `check(op, nth, tear)` once for each call of `operations` in the step, the process to
// die at that call (and at a write also once half-way through it), under a trace that names it.
// Gives the number of moments.
template <typename Check>
int forEachDyingCall(std::initializer_list<Operation> operations, const CallCounts& before, const CallCounts& total,
                     Check&& check) {
    int moments = 0;
    for (Operation op : operations) {
        for (int nth = callsOf(before, op) + 1; nth <= callsOf(total, op); ++nth) {
            for (bool tear : {false, true}) {
                if (tear && op != Operation::write) continue;
                SCOPED_TRACE(std::string(operationName(op)) + " #" + std::to_string(nth) + (tear ? ", half written" : ""));
                check(op, nth, tear);
                ++moments;
            }
        }
    }
    return moments;
}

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
