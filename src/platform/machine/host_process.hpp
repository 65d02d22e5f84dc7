// What the command line needs of the process it runs in: its environment, its current folder,
// and other programs run in its place for a while (the sysop's own editor).
#pragma once

#include <optional>
#include <string>

namespace dezidu {

// The value of an environment variable; none when it is unset or empty.
std::optional<std::string> environmentVariable(const char* name);

// The folder the running program itself lies in (its links followed); "" when it cannot be told.
std::string programFolder();

// Makes `folder` the current folder; throws PlatformError when it cannot.
void changeDirectory(const std::string& folder);

// When standard input is not a terminal (news piped into the viewer), makes the process's
// controlling terminal its standard input, so that keys come from the sysop's terminal. Throws
// PlatformError when there is none.
void takeKeysFromTerminal();

// Runs `command` (a program with its arguments, as the shell reads them: $VISUAL and $EDITOR are
// written so) on `file`, with standard input, output and error as they are, and waits for it.
// The file's name reaches the program as one argument, never read by the shell. Returns its exit
// status; a program that was killed or could not be started gives a status other than 0.
int runProgramOn(const std::string& command, const std::string& file);

}  // namespace dezidu
