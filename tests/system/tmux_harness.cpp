// The tmux session of the terminal tests: a private server (its own socket in its own folder), a
// shell script in the window that notes the terminal settings and the program's pid and exit
// status in files, and key scripts turned into tmux key names.
#include "system/tmux_harness.hpp"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <thread>

#include "platform/machine/cp437.hpp"
#include "platform/machine/key_codes.hpp"

// POSIX has the program declare this itself. runCommand copies it, filtered, for each child
// instead of changing the tests' own environment.
extern char** environ;

namespace dezidu::testing {

namespace {

// The size the window is started with and the size of the grid styledScreen() cuts a capture into;
// the two have to agree.
constexpr int kRows = 25, kCols = 80;
// The session's name, and the target of the commands that act on its window. The private socket
// keeps it from clashing with a session of the same name on another server.
constexpr const char* kTarget = "dezidu";

}  // namespace

namespace {
// Takes over `file` and closes it, which also deletes it when it came from tmpfile(). The rewind
// is needed because the child wrote through a duplicate of this descriptor and so moved the shared
// file offset to the end.
std::string readAll(std::FILE* file) {
    std::string text;
    std::rewind(file);
    char buffer[4096];
    for (std::size_t got; (got = std::fread(buffer, 1, sizeof buffer, file)) > 0;) text.append(buffer, got);
    std::fclose(file);
    return text;
}
}  // namespace

// The output goes to unnamed files rather than pipes: the tmux server that a command starts keeps
// what it inherited open, and a pipe would then never reach its end.
CommandResult runCommand(const std::vector<std::string>& args) {
    std::FILE* out = std::tmpfile();
    std::FILE* err = std::tmpfile();
    if (!out || !err) throw std::runtime_error("cannot make files for a command's output");
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // Standard input is empty from the start, so a command that reads it gets end of file instead
    // of waiting on the tests' own terminal.
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_adddup2(&actions, fileno(out), 1);
    posix_spawn_file_actions_adddup2(&actions, fileno(err), 2);

    std::vector<char*> argv;
    // posix_spawnp wants `char*` but does not change the strings. The pointers stay good because
    // `args` outlives the call.
    for (const auto& arg : args) argv.push_back(const_cast<char*>(arg.c_str()));
    argv.push_back(nullptr);
    // Not inside the tmux that may be running these tests.
    std::vector<char*> env;
    for (char** e = environ; *e; ++e)
        if (std::strncmp(*e, "TMUX=", 5) != 0 && std::strncmp(*e, "TMUX_PANE=", 10) != 0) env.push_back(*e);
    env.push_back(nullptr);

    pid_t pid = 0;
    // Looks argv[0] up in PATH, so a bare "tmux" works. The error comes back as the return value,
    // not in errno.
    int spawned = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), env.data());
    posix_spawn_file_actions_destroy(&actions);
    CommandResult result;
    if (spawned == 0) {
        int status = 0;
        // A signal that arrives during the wait only interrupts it; the child must still be reaped
        // before its output is read.
        while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
        }
        // A child ended by a signal has no exit status of its own, so it counts as -1, just like
        // one that never started.
        result.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
    result.out = readAll(out);
    result.err = readAll(err);
    // With no child there is no error output, so the reason of the failed start takes its place
    // and ends up in the messages built from `err`.
    if (spawned != 0) result.err = std::strerror(spawned);
    return result;
}

namespace {

// Inside single quotes the shell leaves every character alone except the quote itself. That one
// closes the string, adds an escaped quote and opens it again: it's becomes 'it'\''s'.
std::string shellQuoted(const std::string& text) {
    std::string quoted = "'";
    for (char ch : text) {
        if (ch == '\'') quoted += "'\\''";
        else quoted += ch;
    }
    return quoted + "'";
}

void writeText(const std::filesystem::path& path, const std::string& text) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << text;
}

// The tmux name of a key that is not plain text; "" for plain text.
std::string tmuxKeyName(const std::string& key) {
    // An extended key carries its scan code in the second byte. A code without a tmux name throws,
    // so a key script cannot silently lose a key.
    if (isExtendedKey(key)) {
        switch (key[1]) {
        case scan::F1: return "F1";
        case scan::F2: return "F2";
        case scan::F3: return "F3";
        case scan::F4: return "F4";
        case scan::F5: return "F5";
        case scan::F6: return "F6";
        case scan::F7: return "F7";
        case scan::F8: return "F8";
        case scan::F9: return "F9";
        case scan::F10: return "F10";
        case scan::Home: return "Home";
        case scan::End: return "End";
        case scan::Up: return "Up";
        case scan::Down: return "Down";
        case scan::Left: return "Left";
        case scan::Right: return "Right";
        case scan::PgUp: return "PPage";
        case scan::PgDn: return "NPage";
        case scan::Ins: return "IC";
        case scan::Del: return "DC";
        case scan::ShiftTab: return "BTab";
        default: throw std::invalid_argument("no terminal key for scan code " + std::to_string(key[1]));
        }
    }
    // Unsigned, so that bytes from 128 up, the CP437 letters and signs, do not turn negative; they
    // pass the checks below and come out as plain text.
    unsigned char byte = static_cast<unsigned char>(key[0]);
    switch (byte) {
    case ascii::Enter: return "Enter";
    case ascii::Esc: return "Escape";
    case ascii::Tab: return "Tab";
    case ascii::Backspace: return "BSpace";
    default: break;
    }
    // The named keys must be matched before this, since Tab (9), for one, would otherwise become
    // C-i. Byte 25 gives 'a' + 24, which is C-y.
    if (byte >= 1 && byte <= 26) return std::string("C-") + static_cast<char>('a' + byte - 1);
    if (byte < 32 || byte == 127) throw std::invalid_argument("no terminal key for byte " + std::to_string(byte));
    return {};
}

// The terminal colour of an SGR colour parameter set (30-37, 90-97, 38;5;n and the like).
void applySgr(const std::vector<int>& params, TerminalCell& style) {
    // A sequence with no parameters, ESC [ m, means the same as a single 0: back to the defaults.
    if (params.empty()) {
        style = TerminalCell{};
        return;
    }
    // Parameters act from left to right on the style that is already there. 0;1;31 clears
    // everything, then sets bold, then makes the foreground 1.
    for (std::size_t i = 0; i < params.size(); ++i) {
        int p = params[i];
        if (p == 0) {
            style = TerminalCell{};
        } else if (p == 1) {
            style.bold = true;
        } else if (p == 5) {
            style.blink = true;
        } else if (p == 7) {
            style.reverse = true;
        } else if (p == 22) {
            style.bold = false;
        } else if (p == 25) {
            style.blink = false;
        } else if (p == 27) {
            style.reverse = false;
        } else if (p >= 30 && p <= 37) {
            style.fg = p - 30;
        } else if (p == 39) {
            style.fg = -1;
        } else if (p >= 40 && p <= 47) {
            style.bg = p - 40;
        } else if (p == 49) {
            style.bg = -1;
        } else if (p >= 90 && p <= 97) {
            // The bright colours follow the eight normal ones, so 94 becomes 94 - 90 + 8 = 12.
            style.fg = p - 90 + 8;
        } else if (p >= 100 && p <= 107) {
            style.bg = p - 100 + 8;
        } else if ((p == 38 || p == 48) && i + 2 < params.size() && params[i + 1] == 5) {
            (p == 38 ? style.fg : style.bg) = params[i + 2];
            // Steps over the 5 and the colour number; the loop's own increment steps over the 38
            // or 48. Without this the 5 would be taken for blink.
            i += 2;
        } else if ((p == 38 || p == 48) && i + 4 < params.size() && params[i + 1] == 2) {
            (p == 38 ? style.fg : style.bg) = 1000 + (params[i + 2] << 16 | params[i + 3] << 8 | params[i + 4]);
            // Steps over the 2 and the three components. The stored value starts at 1000 to stay
            // clear of the 256 palette numbers: 38;2;0;0;255 gives 1255.
            i += 4;
        }
    }
}

// What a VT100 terminal shows for a character of its line-drawing set.
std::string lineDrawingGlyph(char ch) {
    switch (ch) {
    case 'j': return "\u2518";
    case 'k': return "\u2510";
    case 'l': return "\u250C";
    case 'm': return "\u2514";
    case 'n': return "\u253C";
    case 'q': return "\u2500";
    case 't': return "\u251C";
    case 'u': return "\u2524";
    case 'v': return "\u2534";
    case 'w': return "\u252C";
    case 'x': return "\u2502";
    case 'a': return "\u2592";
    case 'h': return "\u2591";
    case '0': return "\u2588";
    case '`': return "\u25C6";
    case 'f': return "\u00B0";
    case 'g': return "\u00B1";
    case '~': return "\u00B7";
    case ',': return "\u2190";
    case '+': return "\u2192";
    case '-': return "\u2191";
    case '.': return "\u2193";
    case 'y': return "\u2264";
    case 'z': return "\u2265";
    case '{': return "\u03C0";
    case '|': return "\u2260";
    case '}': return "\u00A3";
    default: return std::string(1, ch);
    }
}

// The byte count of a UTF-8 character, from the high bits of its first byte: 0xE2, which starts
// the line-drawing glyphs, gives 3. A byte that cannot start a character counts as 1, so the
// parser always moves on.
std::size_t utf8Length(unsigned char lead) {
    if (lead < 0x80) return 1;
    if ((lead & 0xE0) == 0xC0) return 2;
    if ((lead & 0xF0) == 0xE0) return 3;
    if ((lead & 0xF8) == 0xF0) return 4;
    return 1;
}

}  // namespace

// Walks the capture once. Shifts and escape sequences only change the state or are skipped, a
// newline moves to the next row, and anything else fills one cell with the current style. Style
// and character set carry over from one line to the next; neither is reset at a newline.
StyledScreen parseStyledCapture(std::string_view capture, int rows, int cols) {
    // Every cell starts as a blank in default colours, which is what remains where a line is short
    // or the capture ends early.
    StyledScreen screen(static_cast<std::size_t>(rows), std::vector<TerminalCell>(static_cast<std::size_t>(cols)));
    TerminalCell style;
    bool lineDrawing = false;  // shifted out to the line-drawing set
    int row = 0, col = 0;
    for (std::size_t i = 0; i < capture.size() && row < rows;) {
        char ch = capture[i];
        if (ch == '\x0e' || ch == '\x0f') {
            lineDrawing = ch == '\x0e';
            ++i;
            continue;
        }
        if (ch == '\n') {
            ++row;
            col = 0;
            ++i;
            continue;
        }
        if (ch == '\x1b' && i + 1 < capture.size() && capture[i + 1] == '[') {
            // A control sequence runs up to its first byte between 0x40 and 0x7E. Only those
            // ending in 'm' set colours; the others are dropped whole. If the end is missing, `i`
            // lands past the capture and the loop stops.
            std::size_t end = i + 2;
            while (end < capture.size() && !(capture[end] >= 0x40 && capture[end] <= 0x7E)) ++end;
            if (end < capture.size() && capture[end] == 'm') {
                std::vector<int> params;
                auto body = capture.substr(i + 2, end - i - 2);
                // An empty parameter counts as 0, so "1;;31" gives 1, 0, 31. Semicolon and colon
                // both separate.
                while (!body.empty()) {
                    auto cut = body.find_first_of(";:");
                    auto number = body.substr(0, cut);
                    params.push_back(number.empty() ? 0 : std::atoi(std::string(number).c_str()));
                    if (cut == std::string_view::npos) break;
                    body.remove_prefix(cut + 1);
                    // A separator at the very end has one more empty parameter behind it: "31;"
                    // gives 31, 0. The loop would stop before seeing it.
                    if (body.empty()) params.push_back(0);
                }
                applySgr(params, style);
            }
            i = end + 1;
            continue;
        }
        if (ch == '\x1b') {  // another escape (a hyperlink, say): skip to its end
            // Such a sequence ends with a BEL or with ESC and a backslash, so the first of either
            // closes it. Without one, the rest of the capture is skipped.
            auto end = capture.find_first_of("\x07\\", i + 1);
            i = end == std::string_view::npos ? capture.size() : end + 1;
            continue;
        }
        // Cut to the bytes that are left, in case the capture ends in the middle of a character.
        auto length = std::min(utf8Length(static_cast<unsigned char>(ch)), capture.size() - i);
        if (col < cols) {
            auto& cell = screen[static_cast<std::size_t>(row)][static_cast<std::size_t>(col)];
            cell = style;
            // Only single bytes are translated; a UTF-8 character that arrives while shifted out
            // is kept as it is. The style's own glyph is a blank and is replaced here.
            cell.glyph = lineDrawing && length == 1 ? lineDrawingGlyph(ch) : std::string(capture.substr(i, length));
        }
        ++col;
        i += length;
    }
    return screen;
}

// A missing tmux shows as a status other than 0. runCommand throws only when it cannot make its
// output files, and that counts as unavailable too.
bool TmuxSession::available() {
    try {
        return runCommand({"tmux", "-V"}).status == 0;
    } catch (const std::exception&) {
        return false;
    }
}

// Makes the folder, writes tmux's settings and the script into it, then starts the server on that
// script. The script's inner shell writes its own pid and then replaces itself with the program
// through exec, so the noted pid is the program's. The constructor does not wait for the program;
// the wait methods and programPid() do.
TmuxSession::TmuxSession(std::filesystem::path workdir, std::string term, std::string locale, std::string program,
                         const std::vector<std::string>& arguments)
    : workdir_(std::move(workdir)) {
    std::string pattern = (std::filesystem::temp_directory_path() / "dezidu-tmux-XXXXXX").string();
    // mkdtemp writes the chosen name over the X's, so it needs a buffer it may change.
    if (!::mkdtemp(pattern.data())) throw std::runtime_error("cannot make a folder for the tmux session");
    control_ = pattern;

    // Without the status line all 25 rows belong to the program. An escape time of 0 makes tmux
    // pass Esc on at once instead of waiting to see whether a longer sequence follows.
    writeText(control_ / "tmux.conf",
              "set -g status off\n"
              "set -g remain-on-exit on\n"
              "set -g history-limit 200\n"
              "set -sg escape-time 0\n");
    auto file = [&](const char* name) { return shellQuoted((control_ / name).string()); };
    std::string quotedArguments;
    for (const auto& argument : arguments) quotedArguments += " " + shellQuoted(argument);
    // The program runs in the foreground of the window's terminal; the shell around it notes the
    // terminal settings before and after, its pid and its exit status, and then stays, so that
    // the screen keeps what the program left on it.
    writeText(control_ / "run.sh",
              "cd " + shellQuoted(workdir_.string()) + " || exit 1\n"
              "stty -g > " + file("stty.before") + "\n"
              "ulimit -c 0 2>/dev/null\n"  // a crash test leaves no core file behind
              "export TERM=" + shellQuoted(term) + " LC_ALL=" + shellQuoted(locale) + " LANG=" + shellQuoted(locale) + "\n"
              "sh -c 'echo $$ > \"$0\"; exec \"$@\"' " + file("program.pid") + " " + shellQuoted(program) +
              quotedArguments + " 2> " + file("stderr.txt") + "\n"
              "status=$?\n"
              "stty -g > " + file("stty.after") + "\n"
              "echo $status > " + file("status.tmp") + " && mv " + file("status.tmp") + " " + file("status") + "\n"
              "exec sleep 100000\n");

    // The destructor does not run when a constructor throws, so the server and the folder have to
    // be cleared away here.
    try {
        tmux({"new-session", "-d", "-s", kTarget, "-x", std::to_string(kCols), "-y", std::to_string(kRows),
              "sh " + file("run.sh")});
        // Everything the program writes to its terminal, for the bells in it.
        tmux({"pipe-pane", "-O", "-t", kTarget, "cat >> " + file("output")});
    } catch (...) {
        // The server may never have come up. A failure here must not throw, or it would replace
        // the error that is being passed on.
        tmux({"kill-server"}, false);
        std::error_code ignored;
        std::filesystem::remove_all(control_, ignored);
        throw;
    }
}

TmuxSession::~TmuxSession() {
    // The program started in the session, if it is still the one under that process id.
    pid_t program = -1;
    // Read once, without programPid()'s wait: a program that has not started by now must not hold
    // up the clean-up.
    auto text = readControlFile("program.pid");
    if (!text.empty() && text.back() == '\n') program = static_cast<pid_t>(std::atol(text.c_str()));
    std::error_code error;
    auto binary = program > 0 ? std::filesystem::read_symlink("/proc/" + std::to_string(program) + "/exe", error) : "";
    tmux({"kill-server"}, false);
    // A program that outlives its terminal would stay for ever (under the sanitizers the leak
    // check at its end can hang on the hang-up): it goes with the session.
    for (int tries = 0; program > 0 && !binary.empty() && tries < 50; ++tries) {
        // Once the process is gone the link cannot be read and the path comes back empty; if the
        // pid has gone to another program, the path differs. Either way nothing is killed.
        if (std::filesystem::read_symlink("/proc/" + std::to_string(program) + "/exe", error) != binary) break;
        // The 49 tries before this one sleep 20 ms each, so the program gets about a second to
        // leave by itself.
        if (tries == 49) ::kill(program, SIGKILL);
        else std::this_thread::sleep_for(20ms);
    }
    std::error_code ignored;
    std::filesystem::remove_all(control_, ignored);
}

// Every tmux command goes through here with the private socket and settings file, which keeps the
// user's own server and configuration out of it. `args` must not be empty, since its first entry
// names the command in the error.
std::string TmuxSession::tmux(std::vector<std::string> args, bool mustSucceed) {
    std::vector<std::string> command = {"tmux", "-u", "-S", (control_ / "socket").string(), "-f",
                                        (control_ / "tmux.conf").string()};
    command.insert(command.end(), args.begin(), args.end());
    auto result = runCommand(command);
    if (mustSucceed && result.status != 0)
        throw std::runtime_error("tmux " + args.front() + " failed: " + result.err);
    return result.out;
}

// Plain characters are collected and sent together; a named key first sends what has been
// collected, so the order holds. "ab<Enter>c" makes three commands: the text ab, the key Enter,
// the text c.
void TmuxSession::send(std::string_view keyScript) {
    std::string text;
    auto flushText = [&] {
        if (text.empty()) return;
        // With -l a text such as Enter is typed letter by letter, not pressed as a key, and --
        // lets the text begin with a dash. The collected bytes are CP437, while tmux expects
        // UTF-8.
        tmux({"send-keys", "-t", kTarget, "-l", "--", cp437ToUtf8(text)});
        text.clear();
    };
    for (const auto& key : splitKeys(parseKeyScript(keyScript))) {
        auto name = tmuxKeyName(key);
        if (name.empty()) {
            text += key;
            continue;
        }
        flushText();
        tmux({"send-keys", "-t", kTarget, name});
    }
    flushText();
}

void TmuxSession::sendKeyName(const std::string& tmuxName) { tmux({"send-keys", "-t", kTarget, tmuxName}); }

void TmuxSession::sendBytes(std::string_view bytes) {
    std::vector<std::string> args = {"send-keys", "-t", kTarget, "-H"};
    // Unsigned, because a negative char would print as eight hex digits: 0xE9 has to give e9, not
    // ffffffe9. All bytes go into a single command so that they arrive together.
    for (unsigned char byte : bytes) {
        char hex[3];
        std::snprintf(hex, sizeof hex, "%02x", byte);
        args.push_back(hex);
    }
    tmux(args);
}

std::vector<std::string> TmuxSession::screen() {
    std::vector<std::string> rows;
    for (const auto& cells : styledScreen()) {
        std::string row;
        for (const auto& cell : cells) row += cell.glyph;
        // In a row of blanks nothing is found, and npos + 1 wraps round to 0, so the whole row is
        // erased.
        row.erase(row.find_last_not_of(' ') + 1);
        rows.push_back(row);
    }
    return rows;
}

// -e keeps the colours, and -N keeps the blanks at the end of a line, which may have a background
// of their own.
std::string TmuxSession::screenWithColours() { return tmux({"capture-pane", "-p", "-e", "-N", "-t", kTarget}); }

StyledScreen TmuxSession::styledScreen() { return parseStyledCapture(screenWithColours(), kRows, kCols); }

std::string TmuxSession::dump() {
    std::string text = "screen now:\n";
    int number = 1;
    for (const auto& row : screen()) {
        auto label = std::to_string(number++);
        if (label.size() < 2) label.insert(label.begin(), ' ');
        text += label;
        text += '|';
        text += row;
        text += '\n';
    }
    return text;
}

// The text has to lie within one row. Rows come without trailing blanks, so a text that ends in a
// blank matches only when something follows it. The screen is looked at before the clock, so even
// a limit of 0 checks once.
bool TmuxSession::waitFor(std::string_view text, std::chrono::milliseconds limit) {
    auto deadline = std::chrono::steady_clock::now() + limit;
    for (;;) {
        for (const auto& row : screen())
            if (row.find(text) != std::string::npos) return true;
        if (std::chrono::steady_clock::now() >= deadline) return false;
        std::this_thread::sleep_for(20ms);
    }
}

// `test` gets a fresh capture every time and may be called many times, so it should not count on
// running once.
bool TmuxSession::waitUntil(const std::function<bool(const StyledScreen&)>& test, std::chrono::milliseconds limit) {
    auto deadline = std::chrono::steady_clock::now() + limit;
    for (;;) {
        if (test(styledScreen())) return true;
        if (std::chrono::steady_clock::now() >= deadline) return false;
        std::this_thread::sleep_for(20ms);
    }
}

// The script writes the status under another name and then renames it, after the terminal settings
// are noted. Once the file exists, exitStatus() and sttyAfter() can both be read in full.
bool TmuxSession::waitForExit(std::chrono::milliseconds limit) {
    auto deadline = std::chrono::steady_clock::now() + limit;
    while (!std::filesystem::exists(control_ / "status")) {
        if (std::chrono::steady_clock::now() >= deadline) return false;
        std::this_thread::sleep_for(20ms);
    }
    return true;
}

// A file that does not exist yet reads as an empty string, which the callers take to mean "not
// there yet".
std::string TmuxSession::readControlFile(const char* name) {
    std::ifstream in(control_ / name, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// This is the shell's `$?`, so a program ended by a signal shows as 128 plus the signal's number,
// 143 for SIGTERM, and not as -1.
int TmuxSession::exitStatus() {
    auto text = readControlFile("status");
    if (text.empty()) return -1;
    return std::atoi(text.c_str());
}

pid_t TmuxSession::programPid() {
    auto deadline = std::chrono::steady_clock::now() + 10s;
    for (;;) {
        auto text = readControlFile("program.pid");
        // The shell creates the file before echo fills it. The newline comes last, so its presence
        // shows that the number is complete.
        if (!text.empty() && text.back() == '\n') return static_cast<pid_t>(std::atol(text.c_str()));
        if (std::chrono::steady_clock::now() >= deadline) return -1;
        std::this_thread::sleep_for(20ms);
    }
}

std::string TmuxSession::sttyBefore() { return readControlFile("stty.before"); }

std::string TmuxSession::sttyAfter() {
    // stty.after exists, still empty, before stty has written to it; status appears only after
    // that, so it is the one to check.
    if (!std::filesystem::exists(control_ / "status")) return {};
    return readControlFile("stty.after");
}

std::string TmuxSession::errors() { return readControlFile("stderr.txt"); }

int TmuxSession::bells() {
    auto output = readControlFile("output");
    return static_cast<int>(std::count(output.begin(), output.end(), '\a'));
}

void TmuxSession::resize(int cols, int rows) {
    tmux({"resize-window", "-t", kTarget, "-x", std::to_string(cols), "-y", std::to_string(rows)});
}

std::pair<int, int> TmuxSession::cursor() {
    // tmux counts from 0, so "4 10" becomes {5, 11}. Empty output leaves both at -1 and gives {0,
    // 0}, which is no valid position.
    auto position = tmux({"display-message", "-p", "-t", kTarget, "#{cursor_y} #{cursor_x}"});
    std::istringstream numbers(position);
    int row = -1, col = -1;
    numbers >> row >> col;
    return {row + 1, col + 1};
}

std::string TmuxSession::windowSize() {
    auto size = tmux({"display-message", "-p", "-t", kTarget, "#{window_width}x#{window_height}"});
    while (!size.empty() && (size.back() == '\n' || size.back() == '\r')) size.pop_back();
    return size;
}

long cpuTicks(pid_t pid) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
    std::string stat((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // The command name may hold blanks and parentheses: the fields are counted after its last ')'.
    auto close = stat.rfind(')');
    if (close == std::string::npos) return -1;
    // Skips the ')' and the blank after it, so the first field read is the process state, number 3
    // in the file. From there utime is number 14 and stime number 15.
    std::istringstream fields(stat.substr(close + 2));
    std::string field;
    long utime = -1, stime = -1;
    for (int number = 3; fields >> field; ++number) {
        if (number == 14) utime = std::atol(field.c_str());
        if (number == 15) {
            stime = std::atol(field.c_str());
            break;
        }
    }
    if (utime < 0 || stime < 0) return -1;
    return utime + stime;
}

}  // namespace dezidu::testing
