// Dezidu from the command line: `dezidu COMMAND ...` for scripts, cron jobs and the sysop's shell.
// The arguments are parsed here by one table of commands for all of them; each command then runs
// with no terminal and no screen, never asking anything. Run without arguments, Dezidu is the
// full-screen program instead (main.cpp).
#pragma once

#include <functional>
#include <iosfwd>
#include <map>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/files/spooled_bytes.hpp"
#include "platform/machine/calendar_date.hpp"
#include "platform/machine/host_process.hpp"

namespace dezidu {

class FileSystem;
struct NewsView;

namespace exit_status {
constexpr int success = 0;
constexpr int failure = 1;
constexpr int usage = 2;
}  // namespace exit_status

// What a command works with: the file system, the standard streams, the day and the sysop's editor.
struct CommandContext {
    FileSystem& fileSystem;
    std::istream& in;
    std::ostream& out;
    std::ostream& err;
    std::function<CalendarDate()> today = localToday;
    // Runs the sysop's editor on a file and gives its exit status (see host_process.hpp).
    std::function<int(const std::string& editor, const std::string& file)> runEditor = runProgramOn;
    // An environment variable, none when unset or empty.
    std::function<std::optional<std::string>(const char* name)> environment = environmentVariable;
    // Shows a news file full screen on the terminal (dezidu view) and gives the exit status.
    std::function<int(const NewsView& view)> showNews = nullptr;
    // Standard input kept as it comes, for a command that reads it while it works (view -; see
    // spoolStandardInput); none: `in` is kept whole.
    std::function<std::unique_ptr<SpooledBytes>()> spoolInput = nullptr;
    // The descriptors a board connects a door's caller to: standard input and output.
    int callerIn = 0;
    int callerOut = 1;
    // The full-screen program (`dezidu -C DIR` with no command), in the current folder; gives
    // the exit status.
    std::function<int()> fullScreen = nullptr;
};

// The arguments do not make a command: the message goes to stderr with the short usage, status 2.
class UsageError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// A failure of a command that is not the platform's: one line on stderr, status 1.
class CommandFailure : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// One command as the parser found it.
struct ParsedCommand {
    std::string name;
    std::map<std::string, std::string> options;  // by long name; a flag's value is ""
    std::vector<std::string> arguments;

    bool has(const std::string& option) const { return options.count(option) != 0; }
    const std::string* value(const std::string& option) const {
        auto found = options.find(option);
        return found == options.end() ? nullptr : &found->second;
    }
};

struct OptionSpec {
    const char* longName;
    char shortName;         // 0 for none
    const char* valueName;  // nullptr for a flag
    const char* help;
    bool required = false;  // the command cannot go without it
};

struct CommandSpec {
    const char* name;
    const char* arguments;  // as the usage shows them, after the options
    const char* summary;
    std::vector<OptionSpec> options;
    int fewestArguments;
    int mostArguments;  // -1: no limit
    // Runs the command and gives its exit status.
    std::function<int(const ParsedCommand&, CommandContext&)> run;
};

// Every command, in the order the help shows them.
const std::vector<CommandSpec>& commandTable();

// Runs `dezidu` with `arguments` (argv without the program's name, at least one) and gives the
// exit status: 0 success, 1 failure (one line on stderr), 2 usage error. Folders of -C and no
// command start the full-screen program in the last of them.
int runCommandLine(const std::vector<std::string>& arguments, CommandContext& context);

// The help of --help, and the short usage that follows a usage error.
std::string helpText();
std::string shortUsage();
std::string versionText();

// All of standard input; a read error is a CommandFailure.
std::string readStandardInput(std::istream& in);

// A whole number of the command line ("3", not "3x" or "-1"); a usage error otherwise.
int wholeNumberArgument(const std::string& text, const std::string& what);

}  // namespace dezidu
