#include "shell/posted_text.hpp"

#include <cstdio>
#include <optional>
#include <variant>

#include "platform/machine/cp437.hpp"
#include "platform/machine/cp437_stand_ins.hpp"
#include "publish/pipe_codes.hpp"

namespace dezidu {

namespace {

constexpr char32_t kByteOrderMark = 0xFEFF;
constexpr int kTabStop = 8;

std::string codePointName(char32_t ch) {
    char name[16];
    std::snprintf(name, sizeof name, "U+%04X", static_cast<unsigned>(ch));
    return name;
}

// One UTF-8 character from `text` at `at`; `at` moves past it. Nothing for bytes that are not
// UTF-8 (overlong forms and surrogates included).
std::optional<char32_t> decodeOne(std::string_view text, std::size_t& at) {
    auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
    unsigned char lead = byte(at);
    int extra = lead < 0x80 ? 0 : lead >= 0xC2 && lead <= 0xDF ? 1 : lead >= 0xE0 && lead <= 0xEF ? 2
                                                               : lead >= 0xF0 && lead <= 0xF4 ? 3 : -1;
    if (extra < 0 || at + static_cast<std::size_t>(extra) >= text.size()) return std::nullopt;
    char32_t ch = extra == 0 ? lead : lead & (0x3F >> extra);
    for (int i = 1; i <= extra; ++i) {
        unsigned char next = byte(at + static_cast<std::size_t>(i));
        if ((next & 0xC0) != 0x80) return std::nullopt;
        ch = ch << 6 | (next & 0x3F);
    }
    constexpr char32_t kShortest[] = {0, 0x80, 0x800, 0x10000};
    if (ch < kShortest[extra] || ch > 0x10FFFF || (ch >= 0xD800 && ch <= 0xDFFF)) return std::nullopt;
    at += static_cast<std::size_t>(extra) + 1;
    return ch;
}

// The CP437 byte of a character a bulletin line can hold, or the reason it cannot.
std::variant<char, std::string> bulletinByte(char32_t ch) {
    if (ch == '\t') return '\t';
    if (ch < 32 || ch == 127) return "the control character " + codePointName(ch) + " cannot be posted";
    auto byte = unicodeToCp437(ch);
    if (!byte) return "the character " + codePointName(ch) + " is not in the PC character set (CP437)";
    return static_cast<char>(*byte);
}

}  // namespace

PostedTextError::PostedTextError(int line, int column, const std::string& what)
    : std::runtime_error("line " + std::to_string(line) + ", column " + std::to_string(column) + ": " + what),
      reason_(what),
      line_(line),
      column_(column) {}

PostedLines postedLines(std::string_view utf8, StandIns standIns) {
    PostedLines posted;
    auto& lines = posted.lines;
    std::string line;
    int lineNumber = 1, column = 0;
    bool lineOpen = false;
    std::size_t at = 0;
    while (at < utf8.size()) {
        ++column;
        auto ch = decodeOne(utf8, at);
        if (!ch) throw PostedTextError(lineNumber, column, "the bytes are not UTF-8");
        if (*ch == kByteOrderMark && lineNumber == 1 && column == 1) {
            column = 0;
            continue;
        }
        if (*ch == '\r' && at < utf8.size() && utf8[at] == '\n') {
            ++at;
            ch = '\n';
        }
        if (*ch == '\n') {
            lines.push_back(std::move(line));
            line.clear();
            lineOpen = false;
            ++lineNumber;
            column = 0;
            continue;
        }
        lineOpen = true;
        auto byte = bulletinByte(*ch);
        if (auto* reason = std::get_if<std::string>(&byte)) {
            auto standIn = standIns == StandIns::replace ? cp437StandIn(*ch) : std::nullopt;
            if (!standIn) throw PostedTextError(lineNumber, column, *reason);
            line += *standIn;
            ++posted.replaced;
            continue;
        }
        line += std::get<char>(byte);
    }
    if (lineOpen) lines.push_back(std::move(line));
    return posted;
}

std::vector<std::string> postedLines(std::string_view utf8) { return postedLines(utf8, StandIns::refuse).lines; }

std::string savedBody(std::string_view cp437) {
    std::string body;
    body.reserve(cp437.size() + cp437.size() / 32);
    int lineNumber = 1, column = 0;
    for (std::size_t i = 0; i < cp437.size(); ++i) {
        auto b = static_cast<unsigned char>(cp437[i]);
        ++column;
        bool lineEnd = b == '\n' || (b == '\r' && i + 1 < cp437.size() && cp437[i + 1] == '\n');
        if (lineEnd) {
            body += "\r\n";
            if (b == '\r') ++i;
            ++lineNumber;
            column = 0;
            continue;
        }
        if ((b < 32 && b != '\t') || b == 127) {
            char name[8];
            std::snprintf(name, sizeof name, "0x%02X", b);
            throw PostedTextError(lineNumber, column, std::string("the control byte ") + name + " cannot be posted");
        }
        body += static_cast<char>(b);
    }
    return body;
}

bool isBlankText(std::string_view bytes) { return bytes.find_first_not_of(" \t\r\n") == std::string_view::npos; }

bool isBlank(const std::vector<std::string>& lines) {
    for (const auto& line : lines)
        if (line.find_first_not_of(" \t") != std::string::npos) return false;
    return true;
}

// The editor's typing, on the text's last line, where all of it happens when lines are typed in
// order: `typed` is what stands before the cursor, `after` what follows it (the blank the empty
// text starts with, which every break and every Enter carries along to the new last line, until
// a long word leaves it behind on its own line).
std::string typedBody(const std::vector<std::string>& lines, int wrapColumn, bool pipeCodes) {
    std::string saved;
    std::string typed;
    std::size_t hidden = 0;  // bytes of pipe codes in `typed`
    std::string after = " ";
    auto endLine = [&](std::string_view line) {
        saved += line;
        saved += "\r\n";
    };
    auto column = [&] { return static_cast<int>(typed.size() - hidden); };
    auto type = [&](char ch) {
        int at = column();
        typed += ch;
        if (wrapColumn <= 0 || at <= wrapColumn) return;
        auto blank = typed.rfind(' ');
        if (blank != std::string::npos) {
            // The line ends at its last blank, which goes; the rest of it starts the next line.
            endLine(std::string_view(typed).substr(0, blank));
            typed.erase(0, blank + 1);
            if (pipeCodes) hidden = typed.size() - visibleLength(typed);
        } else {
            // No blank: a word longer than the margin. What it has so far stays whole on its
            // line, and the editor opens an empty line below for what follows.
            endLine(typed + after);
            typed.clear();
            hidden = 0;
            after.clear();
        }
    };
    for (std::size_t i = 0; i < lines.size(); ++i) {
        if (i > 0) {
            endLine(typed);  // Enter: the line splits at the cursor
            typed.clear();
            hidden = 0;
        }
        const auto& line = lines[i];
        for (std::size_t at = 0; at < line.size(); ++at) {
            if (pipeCodes && pipeCodeAt(line, at) >= 0) {
                typed.append(line, at, kPipeCodeLength);
                hidden += kPipeCodeLength;
                at += kPipeCodeLength - 1;
                continue;
            }
            char ch = line[at];
            if (ch != '\t') {
                type(ch);
                continue;
            }
            // Tab: the blanks up to the next tab stop, each typed as a key of its own.
            int blanks = kTabStop - column() % kTabStop;
            for (int b = 0; b < blanks; ++b) type(' ');
        }
    }
    endLine(typed + after);
    return saved;
}

}  // namespace dezidu
