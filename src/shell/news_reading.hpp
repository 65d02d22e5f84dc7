// News files read whole for the commands that look at them, and their failures told in one line.
#pragma once

#include <string>
#include <string_view>

namespace dezidu {

class Files;
class PlatformError;

// Every byte of the file, byte 26 and what follows it too; one that is not a regular file is
// error 64 at once.
std::string readWholeFile(Files& files, std::string_view name);

// "open NEWS.ANS: No such file or directory (error 53)": the line a command writes after
// "dezidu: " when a file operation failed.
std::string failureLine(const PlatformError& error);

// A file name, or a line naming one, as a terminal may show it: its bytes as the file system has
// them, with control characters (the C1 controls 128-159 among them) written as \xNN, so that
// none reaches the terminal as a control (a name from the settings file may hold any byte).
std::string shownName(std::string_view name);

}  // namespace dezidu
