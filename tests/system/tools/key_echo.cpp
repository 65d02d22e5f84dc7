// A tool of the terminal tests: the program's own terminal front end in a real terminal, without
// the program around it. It shows "key echo ready" and writes each key code it reads as a line of
// hex bytes to keys.out in the current folder ("00 48" for Up, "1B" for Esc), until it is asked
// to end. The tests press keys in tmux and read back the codes the program would get.
#include <cstdio>
#include <optional>
#include <string_view>

#include "platform/machine/front_end.hpp"
#include "platform/machine/termination.hpp"
#include "platform/terminal/terminal_session.hpp"

int main() {
    using namespace dezidu;
    std::FILE* out = std::fopen("keys.out", "w");
    if (!out) return 1;
    TerminalSession terminal;
    auto& frontEnd = terminal.frontEnd();
    ScreenMemory screen;
    constexpr std::string_view kReady = "key echo ready";
    for (std::size_t i = 0; i < kReady.size(); ++i)
        screen.setCell(1, static_cast<int>(i) + 1, {static_cast<std::uint8_t>(kReady[i]), 7});
    frontEnd.present(screen, {{2, 1}, true});
    try {
        for (;;) {
            auto key = frontEnd.readKey(std::nullopt);
            if (key.empty()) continue;
            for (std::size_t i = 0; i < key.size(); ++i)
                std::fprintf(out, i == 0 ? "%02X" : " %02X", static_cast<unsigned char>(key[i]));
            std::fputc('\n', out);
            std::fflush(out);
        }
    } catch (const TerminationRequested& request) {
        std::fclose(out);
        return 128 + request.signal;
    }
}
