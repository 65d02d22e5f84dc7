// The caller a board describes in its drop file, DOOR.SYS (31 or 52 lines) or DOOR32.SYS (11
// lines), told apart by their content. Lines end in CR LF or LF. Only the fields the door uses are
// read; the others (passwords, phone numbers, paths) are neither kept nor shown.
#pragma once

#include <cstddef>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

#include "platform/machine/calendar_date.hpp"

namespace dezidu {

class FileSystem;

struct DropFileCaller {
    enum class Format { doorSys, door32Sys };
    Format format = Format::doorSys;
    std::string name;                   // the caller's name (CP437), blanks around it dropped; may be empty
    long recordNumber = 0;              // in the board's user file; 0 when not given
    std::optional<CalendarDate> lastCall;  // DOOR.SYS only
    long secondsLeft = 0;               // the minutes left, or DOOR.SYS's own seconds when fewer
    bool ansi = false;                  // DOOR.SYS GR or RIP, DOOR32.SYS emulation 1 or more
    int screenRows = 24;                // DOOR.SYS line 21 when it gives one
    std::optional<int> socket;          // DOOR32.SYS comm type 2: the descriptor to talk on
};

// A drop file that cannot be used: which line (from 1; 0 for the file as a whole), what is wrong,
// and the bytes found there (for the message; empty when there is nothing to show).
class DropFileError : public std::runtime_error {
public:
    DropFileError(int line, const std::string& problem, std::string found = {});
    int line() const { return line_; }
    const std::string& problem() const { return problem_; }
    const std::string& found() const { return found_; }

private:
    int line_;
    std::string problem_;
    std::string found_;
};

// The longest drop file and line read; anything longer is not a drop file.
constexpr std::size_t kDropFileLimit = 256 * 1024;
constexpr std::size_t kDropLineLimit = 4096;

DropFileCaller parseDropFile(std::string_view bytes);

// The drop file at `hostPath` read (a regular file of at most kDropFileLimit bytes) and parsed.
// Throws PlatformError when it cannot be read, DropFileError when it is no drop file.
DropFileCaller readDropFile(FileSystem& fs, const std::string& hostPath);

// A date as drop files write it: MM/DD/YY, MM-DD-YY or MM-DD-YYYY (a two-digit year below 80 is
// 20YY, else 19YY); none when it is none of these or no day of the calendar.
std::optional<CalendarDate> dropFileDate(std::string_view text);

}  // namespace dezidu
