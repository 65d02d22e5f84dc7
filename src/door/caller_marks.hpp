// What each caller has seen of the news, kept in one small file in Dezidu's folder,
// `dezidu.seen`: a line for each caller. A change of one caller's line is made under the lock of
// `dezidu.seen.lock` (a file that stays, empty, so that every process locks the same one), by
// reading the file again, changing that line and putting the whole file in place through a
// temporary and a rename: callers on many nodes at once lose none of each other's marks, and a
// crash leaves the old file or the new, never part of one.
#pragma once

#include <chrono>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/machine/calendar_date.hpp"

namespace dezidu {

class Files;

constexpr const char* kMarksFileName = "dezidu.seen";
constexpr const char* kMarksLockName = "dezidu.seen.lock";

// One caller's mark, as the last call left it.
struct CallerMark {
    CalendarDate written;              // the day of that call
    std::vector<std::string> present;  // the bulletins dated on that day or later then in the file
    std::vector<std::string> unseen;   // the bulletins new to the caller then and not shown in full
    friend bool operator==(const CallerMark&, const CallerMark&) = default;
};

// The caller's name with its letters compared without regard to case; the record number where
// the name is empty.
std::string callerKey(std::string_view name, long recordNumber);

// The caller's mark, none when the file or the caller's line is not there.
std::optional<CallerMark> readCallerMark(Files& files, const std::string& key);

// Puts the caller's mark in the file, every other line kept as it is. Waits for another process
// holding the lock at most `waitLimit`; throws PlatformError when it cannot.
void saveCallerMark(Files& files, const std::string& key, const CallerMark& mark,
                    std::chrono::milliseconds waitLimit = std::chrono::seconds(10));

}  // namespace dezidu
