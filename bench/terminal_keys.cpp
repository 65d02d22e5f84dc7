/*
 * Loads the terminfo description of a named terminal, copies its key sequences into strings, with
 * fixed fallbacks, and then frees it.
 */
#include "terminal_keys.hpp"

#include <curses.h>
#include <term.h>
#include <unistd.h>

#include <stdexcept>

namespace dezidu::bench {

TerminalKeys keysOf(const std::string& term) {
    int error = 0;
    if (setupterm(term.c_str(), STDOUT_FILENO, &error) != OK) throw std::runtime_error("no terminal description for " + term);
    auto key = [](const char* name, const char* otherwise) -> std::string {
        char* value = tigetstr(const_cast<char*>(name));
        // tigetstr gives null for an absent capability and -1 for a name that is no string
        // capability; both take the fallback.
        return value && value != reinterpret_cast<char*>(-1) ? value : otherwise;
    };
    TerminalKeys keys{key("kcuu1", "\x1b[A"), key("kcud1", "\x1b[B"), key("kcuf1", "\x1b[C"), key("kcub1", "\x1b[D"),
                      key("khome", "\x1b[1~"), key("kend", "\x1b[4~"), key("knp", "\x1b[6~"), key("kf2", "\x1bOQ"),
                      key("kbs", "\x7f")};
    keys.cursorDown1Size = key("cud1", "").size();
    del_curterm(cur_term);
    return keys;
}

}  // namespace dezidu::bench
