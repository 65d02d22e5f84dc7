#include "publish/pipe_codes.hpp"

#include "publish/colour_table.hpp"

namespace dezidu {

namespace {

constexpr int kFirstBackground = 16;
constexpr int kLastCode = 23;
// The ANSI colour number of each of the eight PC colours (PC blue is 1, ANSI blue 4).
constexpr char kAnsiColourOf[] = {'0', '4', '2', '6', '1', '5', '3', '7'};

bool isDigit(char c) { return c >= '0' && c <= '9'; }

std::string foreground(int colour) {
    if (colour == 0) return "\x1b[0;30m";
    return std::string(ColourTable[static_cast<std::size_t>(colour)]);
}

std::string background(int colour) { return std::string("\x1b[4") + kAnsiColourOf[colour] + "m"; }

}  // namespace

int pipeCodeAt(std::string_view text, std::size_t at) {
    if (at + kPipeCodeLength > text.size() || text[at] != '|' || !isDigit(text[at + 1]) || !isDigit(text[at + 2]))
        return -1;
    int code = (text[at + 1] - '0') * 10 + (text[at + 2] - '0');
    return code <= kLastCode ? code : -1;
}

std::string withoutPipeCodes(std::string_view text) {
    std::string plain;
    for (std::size_t i = 0; i < text.size();) {
        if (pipeCodeAt(text, i) >= 0) {
            i += kPipeCodeLength;
            continue;
        }
        plain += text[i++];
    }
    return plain;
}

std::size_t visibleLength(std::string_view text) { return withoutPipeCodes(text).size(); }

std::string PipeColours::coloured(std::string_view line) {
    std::string out;
    for (std::size_t i = 0; i < line.size();) {
        int code = pipeCodeAt(line, i);
        if (code < 0) {
            out += line[i++];
            continue;
        }
        i += kPipeCodeLength;
        if (code >= kFirstBackground) {
            background_ = code - kFirstBackground;
            out += background(background_);
        } else {
            out += foreground(code);
            if (background_ >= 0) out += background(background_);
        }
    }
    return out;
}

}  // namespace dezidu
