// Runs the built program in a real terminal: a private tmux server with one 80x25 window. Tests
// press keys in it and read back what the terminal shows, glyphs and colours.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace dezidu::testing {

using namespace std::chrono_literals;

// One cell as the terminal shows it. Colours are terminal colour numbers: 0-7 the ANSI colours
// (black, red, green, yellow, blue, magenta, cyan, white), 8-15 their bright forms, -1 the
// terminal's default.
struct TerminalCell {
    std::string glyph = " ";  // UTF-8
    int fg = -1;
    int bg = -1;
    bool bold = false;
    bool blink = false;
    bool reverse = false;
};

using StyledScreen = std::vector<std::vector<TerminalCell>>;  // [row - 1][col - 1]

// Splits the output of `capture-pane -p -e` into cells; `rows` x `cols` cells, blanks beyond
// the text of a line. Characters of the line-drawing set (shifted out) become the lines they show.
StyledScreen parseStyledCapture(std::string_view capture, int rows, int cols);

// Runs a program (no shell) with its standard input from /dev/null, and collects its output.
struct CommandResult {
    int status = -1;  // the exit status; -1 when it could not run or was killed
    std::string out;
    std::string err;
};
CommandResult runCommand(const std::vector<std::string>& args);

class TmuxSession {
public:
    // True when a tmux program can be run.
    static bool available();

    // Starts `program` with `arguments` in `workdir` inside a new tmux server of its own, in an
    // 80x25 window, with TERM=`term` and the locale `locale`. Its standard error goes to a file
    // (see `errors()`).
    explicit TmuxSession(std::filesystem::path workdir, std::string term = "tmux-256color",
                         std::string locale = "C.UTF-8", std::string program = DEZIDU_BINARY_DIR "/dezidu",
                         const std::vector<std::string>& arguments = {});
    ~TmuxSession();  // ends the tmux server and everything running in it

    TmuxSession(const TmuxSession&) = delete;
    TmuxSession& operator=(const TmuxSession&) = delete;

    // Presses keys, written as a key script: "abc<Enter><Esc><F2><Up><^Y>".
    void send(std::string_view keyScript);
    // Presses one key by its tmux name: "KP7", "BSpace", "M-x".
    void sendKeyName(const std::string& tmuxName);
    // Sends bytes to the program as a terminal would, all at once: "\x1bx" is Alt-x.
    void sendBytes(std::string_view bytes);

    std::vector<std::string> screen();    // the 25 rows, UTF-8, trailing blanks removed
    std::string screenWithColours();      // capture-pane -p -e: the rows with their SGR sequences
    StyledScreen styledScreen();          // the same, as cells
    std::string dump();                   // the screen as text, for failure messages

    // Polls the screen until `text` is on it; false when it did not come within `limit`.
    bool waitFor(std::string_view text, std::chrono::milliseconds limit = 10s);
    // Polls until `test` holds for the styled screen.
    bool waitUntil(const std::function<bool(const StyledScreen&)>& test, std::chrono::milliseconds limit = 10s);
    // Waits for the program to end.
    bool waitForExit(std::chrono::milliseconds limit = 10s);

    int exitStatus();            // the program's exit status; -1 while it runs
    pid_t programPid();          // the program's process id (waits for it to start)
    std::string sttyBefore();    // `stty -g` of the terminal before the program started
    std::string sttyAfter();     // and after it ended ("" while it runs)
    std::string errors();        // what the program wrote to standard error
    int bells();                 // how often the program rang the terminal's bell so far

    // Where the terminal's cursor stands, 1-based: {row, column}.
    std::pair<int, int> cursor();

    // Changes the size of the window, as a user resizing the terminal would.
    void resize(int cols, int rows);
    // The window's size as tmux has it: "80x25".
    std::string windowSize();

private:
    std::string tmux(std::vector<std::string> args, bool mustSucceed = true);
    std::string readControlFile(const char* name);

    std::filesystem::path control_;  // the session's own folder: socket, script and the files it writes
    std::filesystem::path workdir_;
};

// CPU time (user + system) of a process in clock ticks, from /proc/<pid>/stat; -1 if unknown.
long cpuTicks(pid_t pid);

}  // namespace dezidu::testing
