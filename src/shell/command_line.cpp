/*
 * Turns the program's arguments into a run of one command and its failures into exit statuses.
 * Options before the command are parsed first, then the command is looked up in a static table,
 * whose entry drives the parsing of its options, the check of its argument count, the call of its
 * function and the help text. Parsing throws UsageError before the command runs or a folder is
 * changed. The last step catches usage, platform and command failures and memory exhaustion, and
 * writes each to the error stream.
 */
#include "shell/command_line.hpp"

#include <algorithm>
#include <climits>
#include <istream>
#include <iterator>
#include <new>
#include <ostream>

#include "platform/files/files.hpp"
#include "platform/base/platform_error.hpp"
#include "platform/machine/host_process.hpp"
#include "shell/check_command.hpp"
#include "shell/edit_command.hpp"
#include "shell/door_command.hpp"
#include "shell/export_command.hpp"
#include "shell/news_commands.hpp"
#include "shell/news_output_command.hpp"
#include "shell/news_reading.hpp"
#include "shell/news_viewer.hpp"
#include "shell/post_command.hpp"
#include "shell/repair_command.hpp"
#include "shell/view_command.hpp"

#ifndef DEZIDU_VERSION
#error "DEZIDU_VERSION names the program's version; the build defines it"
#endif

namespace dezidu {

namespace {

// Shared by door and news, so that the option reads the same in the help of both.
const OptionSpec kNewestOption{"newest", 0, "N",
                               "a caller with no mark and no last-call date gets the newest N bulletins (default 3)"};

const OptionSpec kWaitOption{"wait", 0, "SECONDS",
                             "wait at most SECONDS for another change of the news files to end (default: no bound)"};

// These two go together in post and edit; repair has a dry-run entry of its own, as it prints what
// would change and not a bulletin.
const OptionSpec kDryRunOption{"dry-run", 0, nullptr,
                               "write the bulletin to standard output as it would go into the ANSI news file; change nothing"};
const OptionSpec kPlainPreviewOption{"plain", 0, nullptr, "with --dry-run: as it would go into the plain news file"};

// What the parser found before the command: the folders of -C and whether help or the version
// was asked for.
struct GlobalOptions {
    // Kept in the order given and entered one after the other, but only once the command line has
    // proved valid.
    std::vector<std::string> folders;
    bool help = false;
    bool version = false;
};

// The name must match in full; abbreviations are refused. The reference stays valid, as it points
// into the static table.
const CommandSpec& commandNamed(const std::string& name) {
    for (const auto& command : commandTable())
        if (name == command.name) return command;
    throw UsageError("unknown command '" + name + "'");
}

// Returns null for an unknown name, so that the caller can word the error with the command's name.
const OptionSpec* longOption(const CommandSpec& command, const std::string& name) {
    for (const auto& option : command.options)
        if (name == option.longName) return &option;
    return nullptr;
}

// A short name of 0 marks an option that has only a long form, and such entries are passed over.
const OptionSpec* shortOption(const CommandSpec& command, char name) {
    for (const auto& option : command.options)
        if (option.shortName != 0 && option.shortName == name) return &option;
    return nullptr;
}

// A lone "-" is an argument, as commands use it for standard input. "--" does count as an option
// here, so both parsers test for it themselves.
bool isOption(const std::string& arg) { return arg.size() > 1 && arg[0] == '-'; }

// The options before the command; `at` is left on the command's name (or past the end).
GlobalOptions parseGlobalOptions(const std::vector<std::string>& args, std::size_t& at) {
    GlobalOptions global;
    // The first argument that is no option ends the loop, so options after the command's name are
    // left to that command's own parser.
    for (; at < args.size() && isOption(args[at]); ++at) {
        const auto& arg = args[at];
        if (arg == "-h" || arg == "--help") {
            global.help = true;
        } else if (arg == "--version") {
            global.version = true;
        } else if (arg == "-C") {
            // The folder is the next argument whatever it looks like, even with a leading hyphen.
            // The loop's own step then moves past it.
            if (++at == args.size()) throw UsageError("option -C needs a folder");
            global.folders.push_back(args[at]);
        } else if (arg.rfind("-C", 0) == 0) {
            // The folder may also be attached: "-C/srv/bbs" gives "/srv/bbs".
            global.folders.push_back(arg.substr(2));
        } else if (arg == "--") {
            // Leaving the loop skips its increment, so the marker is stepped over here; otherwise
            // "--" would be taken for the command's name.
            ++at;
            break;
        } else {
            throw UsageError("unknown option '" + arg + "'");
        }
    }
    return global;
}

// The command's own options and arguments, in any order; "--" ends the options.
void parseCommand(const CommandSpec& entry, const std::vector<std::string>& args, std::size_t at,
                  ParsedCommand& parsed, bool& help) {
    bool optionsEnded = false;
    // Stores one option, taking the next argument as its value when none was attached; this moves
    // the index of the loop below. An option without a value is stored as an empty string, so its
    // presence is what counts. When an option is repeated, the last value replaces the earlier
    // ones.
    auto takeValue = [&](const OptionSpec& option, std::optional<std::string> inline_, const std::string& spelled) {
        if (!option.valueName) {
            if (inline_) throw UsageError("option " + spelled + " takes no value");
            parsed.options[option.longName] = "";
            return;
        }
        if (!inline_) {
            if (++at == args.size()) throw UsageError("option " + spelled + " needs a value (" + option.valueName + ")");
            inline_ = args[at];
        }
        parsed.options[option.longName] = *inline_;
    };
    for (; at < args.size(); ++at) {
        const auto& arg = args[at];
        if (optionsEnded || !isOption(arg)) {
            parsed.arguments.push_back(arg);
        } else if (arg == "--") {
            optionsEnded = true;
        } else if (arg == "--help" || arg == "-h") {
            // Parsing goes on after a request for help, so an unknown option further on is still a
            // usage error.
            help = true;
        } else if (arg.rfind("--", 0) == 0) {
            // Only the first equals sign divides: "--subject=a=b" gives the name "subject" and the
            // value "a=b". "--subject=" gives an empty value and does not take the next argument.
            auto equals = arg.find('=');
            std::string name = arg.substr(2, equals == std::string::npos ? std::string::npos : equals - 2);
            const auto* option = longOption(entry, name);
            if (!option) throw UsageError("unknown option '--" + name + "' for " + entry.name);
            takeValue(*option, equals == std::string::npos ? std::nullopt : std::optional(arg.substr(equals + 1)),
                      "--" + name);
        } else {
            const auto* option = shortOption(entry, arg[1]);
            if (!option) throw UsageError("unknown option '" + arg.substr(0, 2) + "' for " + entry.name);
            std::optional<std::string> rest;
            // The rest of the argument is the value, so "-sHello" means the same as "-s Hello".
            if (arg.size() > 2) rest = arg.substr(2);
            // Short options cannot be joined: letters after one that takes no value are refused,
            // with the whole argument in the message.
            if (!option->valueName && rest) throw UsageError("unknown option '" + arg + "' for " + entry.name);
            takeValue(*option, rest, arg.substr(0, 2));
        }
    }
    int count = static_cast<int>(parsed.arguments.size());
    // Help needs no arguments, so the count is not checked: "dezidu door --help" works without a
    // DROPFILE.
    if (help) return;
    if (count < entry.fewestArguments) throw UsageError(std::string(entry.name) + " needs " + entry.arguments);
    // A negative maximum means no upper bound, as for remove. Otherwise the message shows the
    // first argument too many: with a maximum of 1 that is the one at index 1.
    if (entry.mostArguments >= 0 && count > entry.mostArguments)
        throw UsageError("too many arguments for " + std::string(entry.name) + ": '" +
                         parsed.arguments[static_cast<std::size_t>(entry.mostArguments)] + "'");
}

// The pieces of a command's synopsis: "dezidu", its name, each option, its arguments.
std::vector<std::string> synopsisOf(const CommandSpec& command) {
    // Each option stays one piece, so that wrapping cannot part it from its value name. For post
    // the pieces include "-s SUBJECT" without brackets, as it is required, and "[--edit]" with
    // them; a short name is preferred to the long one.
    std::vector<std::string> pieces = {"dezidu", command.name};
    for (const auto& option : command.options) {
        std::string piece = option.required ? "" : "[";
        piece += option.shortName ? std::string("-") + option.shortName : std::string("--") + option.longName;
        if (option.valueName) piece += std::string(" ") + option.valueName;
        if (!option.required) piece += "]";
        pieces.push_back(piece);
    }
    if (*command.arguments) pieces.push_back(command.arguments);
    return pieces;
}

// Standard input kept in a temporary file as it is read: as it comes, where the context keeps it;
// else `in` is kept whole at once (it may go before the view does).
std::unique_ptr<ByteSource> spooledInput(CommandContext& context) {
    if (context.spoolInput) return context.spoolInput();
    auto& in = context.in;
    auto spool = std::make_unique<SpooledBytes>(
        [&in](char* buffer, std::size_t count) -> std::size_t {
            in.read(buffer, static_cast<std::streamsize>(count));
            // Reaching the end of input sets the stream's end and fail bits but not its bad bit,
            // so a last short read passes here and returns the bytes it got.
            if (in.bad()) throw CommandFailure("standard input: it cannot be read");
            return static_cast<std::size_t>(in.gcount());
        },
        "standard input");
    spool->spoolToTheEnd();
    return spool;
}

int runView(const ParsedCommand& command, CommandContext& context) {
    ViewOptions options;
    options.plain = command.has("plain");
    options.ice = command.has("ice");
    if (!command.arguments.empty()) {
        // An empty name (an unset variable in a script) is no file: never the settings' news file.
        if (command.arguments[0].empty()) throw UsageError("the name of FILE is empty");
        options.file = command.arguments[0];
    }
    Files files(context.fileSystem);
    // Opened before the terminal is taken over; news piped in is kept as it comes, and shown
    // from its start while more comes.
    auto view = options.file == "-" ? newsViewOf(spooledInput(context), "standard input", options)
                                    : loadNewsView(files, options);
    // This is tested after the news is loaded, so a file that cannot be read is reported as such
    // even without a terminal.
    if (!context.showNews) throw CommandFailure("there is no terminal to show the news on");
    return context.showNews(view);
}

int runCheck(const ParsedCommand& command, CommandContext& context) {
    CheckOptions options;
    options.json = command.has("json");
    Files files(context.fileSystem);
    return runCheckCommand(files, options, context.out, context.err);
}

// The command's name is empty until the table lookup succeeds; the message then follows the
// program's name directly.
int reportFailure(CommandContext& context, const std::string& command, const std::string& message) {
    context.err << "dezidu: " << (command.empty() ? "" : command + ": ") << message << "\n";
    return exit_status::failure;
}

}  // namespace

// Each entry lists the name, the arguments as shown, the summary, the options, the fewest and most
// arguments, and the function to run. The parser, the synopsis and both usage texts read it, so a
// new entry shows up in all of them. It is built at the first call and kept, so references into it
// may be held.
const std::vector<CommandSpec>& commandTable() {
    static const std::vector<CommandSpec> table = {
        {"post", "[FILE]", "publish the body in FILE (or standard input, or -) as a bulletin on top of both news files",
         {{"subject", 's', "SUBJECT", "the bulletin's subject (required)", true},
          {"edit", 0, nullptr, "write the body in $VISUAL or $EDITOR (else vi) first"},
          {"cp437", 0, nullptr,
           "the body is PC text (CP437) as the full-screen editor saves it, such as a rescue copy dezidu.sav: "
           "posted byte for byte, not typed again"},
          {"strict", 0, nullptr,
           "refuse typographic characters (dashes, curly quotes, ...) instead of replacing them by plain ones"},
          {"force", 0, nullptr, "post even when the two news files are out of step (see check and repair)"},
          {"codes", 0, nullptr, "pipe codes in the body are colours: |00-|15 foreground, |16-|23 background"},
          {"expires", 0, "YYYY-MM-DD", "the bulletin's last day: trim --expired takes it out after it"},
          {"days", 0, "N", "the bulletin's last day is N days on (1: today)"},
          kDryRunOption, kPlainPreviewOption, kWaitOption},
         0, 1, runPostCommand},
        {"edit", "N [FILE|-]",
         "write bulletin N (as list numbers it) again with its body changed in $VISUAL or $EDITOR (else vi), or "
         "taken from FILE or standard input",
         {{"subject", 's', "SUBJECT", "its new subject"},
          {"redate", 0, nullptr, "put it on top with today's date (else it keeps its place and its date)"},
          {"codes", 0, nullptr, "pipe codes in the body are colours (as with post --codes)"},
          kDryRunOption, kPlainPreviewOption, kWaitOption},
         1, 2, runEditCommand},
        {"list", "", "the bulletins of the news files, newest first: number, date, subject",
         {{"json", 0, nullptr, "as a JSON array of {number, date, subject, lines, expires}"}}, 0, 0, runListCommand},
        {"remove", "N...", "take the bulletins numbered N (as list shows them) out of both news files",
         {kWaitOption}, 1, -1, runRemoveCommand},
        {"trim", "", "take the older bulletins out of both news files",
         {{"keep", 0, "N", "keep the newest N bulletins"},
          {"days", 0, "D", "take out the bulletins dated more than D days before today"},
          {"expired", 0, nullptr, "take out the bulletins whose last day (post --expires, --days) is past"},
          kWaitOption},
         0, 0, runTrimCommand},
        {"view", "[FILE|-]", "the ANSI news file (or the plain one, FILE, or standard input) full screen, as a caller sees it",
         {{"plain", 0, nullptr, "the plain news file"}, {"ice", 0, nullptr, "blink as bright backgrounds (iCE colours)"}},
         0, 1, runView},
        {"check", "", "what callers would see wrong in the news files, or what breaks Dezidu's commands",
         {{"json", 0, nullptr, "the findings as JSON"}}, 0, 0, runCheck},
        {"repair", "", "bring the news files back in step from the one named (see check)",
         {{"from", 0, "plain|ansi",
           "the news file that holds the bulletins as they should be: each bulletin the other file lacks or holds "
           "otherwise is written there again, one only the other file holds is taken out",
           true},
          {"dry-run", 0, nullptr, "only say what would change"},
          kWaitOption},
         0, 0, runRepairCommand},
        {"export", "", "write the web page or the Atom feed of the news once, from the news files as they are",
         {{"html", 0, "FILE", "the web page, to FILE (- for standard output)"},
          {"feed", 0, "FILE", "the Atom feed, to FILE (- for standard output)"}},
         0, 0, runExportCommand},
        {"door", "DROPFILE",
         "as a door of the board: show the caller of DROPFILE (DOOR.SYS or DOOR32.SYS) the bulletins new to them",
         {{"idle", 0, "MINUTES", "end the door after MINUTES without a key at a prompt (default 3; 0.5 is half a minute)"},
          kNewestOption},
         1, 1, runDoorCommand},
        {"news", "", "the bulletins' bytes on standard output, for a logon script, a web server or mail",
         {{"since", 0, "YYYY-MM-DD", "only the bulletins dated on or after that day"},
          {"plain", 0, nullptr, "from the plain news file (default: the ANSI one)"},
          {"for", 0, "NAME", "only the bulletins new to the caller NAME (nothing is marked)"},
          kNewestOption},
         0, 0, runNewsOutputCommand},
    };
    return table;
}

std::string versionText() { return std::string("dezidu ") + DEZIDU_VERSION + "\n"; }

// Goes to the error stream after each usage error, so it gives only the commands' names, taken
// from the table.
std::string shortUsage() {
    std::string names;
    for (const auto& command : commandTable()) names += std::string(names.empty() ? "" : ", ") + command.name;
    return "Usage: dezidu [-C DIR] [COMMAND [OPTIONS] [ARGUMENTS]]\n"
           "Commands: " + names + " (none: full screen)\n"
           "Try 'dezidu --help' for more.\n";
}

namespace {

constexpr std::size_t kHelpWidth = 79;  // every line of the help fits a terminal of 80 columns

std::vector<std::string> wordsOf(std::string_view text) {
    std::vector<std::string> words;
    for (std::size_t at = 0; at < text.size();) {
        // Without a further blank, find returns the largest size, which the minimum turns into the
        // end of the text. Several blanks in a row yield no empty words.
        std::size_t end = std::min(text.find(' ', at), text.size());
        if (end > at) words.emplace_back(text.substr(at, end - at));
        at = end + 1;
    }
    return words;
}

// The words in lines of at most kHelpWidth columns, the first after `indent` blanks, the others
// after `more`. A word longer than a line stands alone on its line.
std::string wrapped(const std::vector<std::string>& words, std::size_t indent, std::size_t more) {
    std::string out;
    std::string line(indent, ' ');
    bool lineHasWord = false;
    for (const auto& word : words) {
        // The 1 stands for the blank between words: a line of 70 columns takes a word of 8, which
        // makes 79, but not one of 9. Asking for a word first keeps an overlong word from leaving
        // a line of mere indentation before it.
        if (lineHasWord && line.size() + 1 + word.size() > kHelpWidth) {
            out += line + "\n";
            line = std::string(more, ' ');
            lineHasWord = false;
        }
        if (lineHasWord) line += ' ';
        line += word;
        lineHasWord = true;
    }
    // The last line is still pending when the loop ends, so it is added here.
    return out + line + "\n";
}

std::string wrapped(std::string_view text, std::size_t indent) { return wrapped(wordsOf(text), indent, indent); }

}  // namespace

std::string helpText() {
    std::string text =
        "Usage: dezidu [-C DIR]            the full-screen program (in DIR)\n"
        "       dezidu [-C DIR] COMMAND [OPTIONS] [ARGUMENTS]\n"
        "\n";
    text += wrapped("Adds news bulletins to a bulletin board's plain and ANSI news files, with the settings of "
                    "dezidu.cfg in the current folder. Options may come before or after the arguments; '--' ends "
                    "them; a long option's value follows '=' or comes as the next argument.",
                    0);
    text += "\nCommands:\n";
    for (const auto& command : commandTable()) {
        // Continuation lines are indented deeper than the first, so a long synopsis stays distinct
        // from the summary at 6 columns.
        text += wrapped(synopsisOf(command), 2, 10);
        text += wrapped(command.summary, 6);
        for (const auto& option : command.options) {
            std::string spelled = std::string("--") + option.longName;
            if (option.shortName) spelled = std::string("-") + option.shortName + ", " + spelled;
            if (option.valueName) spelled += std::string(" ") + option.valueName;
            // The option's spelling is not wrapped, only its help text, so long names and value
            // names in the table must fit the line by themselves.
            text += "      " + spelled + "\n" + wrapped(option.help, 10);
        }
    }
    // This part is broken into lines by hand and does not pass through the wrapping, so changes to
    // it must keep within the width themselves.
    text +=
        "\n"
        "Options:\n"
        "  -C DIR         work in DIR as if started there (dezidu.cfg is read there);\n"
        "                 with no command, the full-screen program in DIR\n"
        "  -h, --help     this help\n"
        "  --version      the version\n"
        "\n"
        "Exit status: 0 success, 1 failure (one line on standard error), 2 usage error.\n"
        "Examples:\n"
        "  echo 'The board goes down at 02:00.' | dezidu -C ~/bbs post -s 'Maintenance'\n"
        "  dezidu trim --keep 50\n"
        "See dezidu(1).\n";
    return text;
}

// Reads to the end of the stream before it returns, so the whole input is held in memory. Empty
// input gives an empty string and is no failure here.
std::string readStandardInput(std::istream& in) {
    std::string bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    if (in.bad()) throw CommandFailure("standard input: it cannot be read");
    return bytes;
}

int wholeNumberArgument(const std::string& text, const std::string& what) {
    // Nine digits at most keep the value to 999999999, which fits a 32-bit int, so the conversion
    // cannot overflow. Signs and blanks are refused as non-digits, while leading zeros pass: "007"
    // gives 7.
    if (text.empty() || text.size() > 9 || text.find_first_not_of("0123456789") != std::string::npos)
        throw UsageError(what + " must be a whole number, not '" + text + "'");
    return std::stoi(text);
}

int runCommandLine(const std::vector<std::string>& args, CommandContext& context) {
    std::string command;
    try {
        std::size_t at = 0;
        auto global = parseGlobalOptions(args, at);
        // Help goes before the version, and both before the command is looked up: "dezidu --help
        // nonsense" prints the help and succeeds.
        if (global.help) {
            context.out << helpText();
            return exit_status::success;
        }
        if (global.version) {
            context.out << versionText();
            return exit_status::success;
        }
        // Folders without a command start the full-screen program, if the context provides one.
        // With neither a folder nor a command this function reports a usage error.
        if (at == args.size() && !global.folders.empty() && context.fullScreen) {
            for (const auto& folder : global.folders) changeDirectory(folder);
            return context.fullScreen();
        }
        if (at == args.size()) throw UsageError("no command given");
        const auto& entry = commandNamed(args[at]);
        // Set only after the lookup, so messages about an unknown command carry no command name,
        // while later ones begin with it.
        command = entry.name;
        ParsedCommand parsed;
        parsed.name = entry.name;
        bool help = false;
        parseCommand(entry, args, at + 1, parsed, help);
        if (help) {
            context.out << helpText();
            return exit_status::success;
        }
        // Done after parsing and just before the run, so relative file names among the command's
        // arguments count from the new folder, and a usage error found by the parser leaves the
        // current folder as it was.
        for (const auto& folder : global.folders) changeDirectory(folder);
        return entry.run(parsed, context);
    } catch (const UsageError& e) {
        // Commands may throw this too, for instance for a number that is not whole, and end with
        // the same status and the short usage text.
        context.err << "dezidu: " << (command.empty() ? "" : command + ": ") << e.what() << "\n" << shortUsage();
        return exit_status::usage;
    } catch (const PlatformError& e) {
        // The error number follows the text, so that a report can be traced to its cause even when
        // the wording is general.
        return reportFailure(context, command, shownName(e.detail()) + " (error " + std::to_string(e.number()) + ")");
    } catch (const CommandFailure& e) {
        return reportFailure(context, command, e.what());
    } catch (const std::bad_alloc&) {
        return reportFailure(context, command, "not enough memory (error " + std::to_string(err::outOfMemory) + ")");
    }
}

}  // namespace dezidu
