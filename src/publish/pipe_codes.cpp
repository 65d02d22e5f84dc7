/*
 * Translates between pipe codes and colour sequences in both directions. Both directions build
 * their sequences with the same two helpers, so a sequence is recognised by comparing it whole
 * with what the writer would give. The background in force is carried from line to line, so the
 * lines of a body must be handled in order.
 */
#include "publish/pipe_codes.hpp"

#include "publish/colour_table.hpp"

namespace dezidu {

namespace {

constexpr int kFirstBackground = 16;
// The ANSI colour number of each of the eight PC colours (PC blue is 1, ANSI blue 4).
constexpr char kAnsiColourOf[] = {'0', '4', '2', '6', '1', '5', '3', '7'};

std::string foreground(int colour) {
    if (colour == 0) return "\x1b[0;30m";
    return std::string(ColourTable[static_cast<std::size_t>(colour)]);
}

// Takes a PC colour from 0 to 7, unchecked: |20 gives 20 - 16 = 4, PC red, whose ANSI digit is 1,
// so ESC[41m.
std::string background(int colour) { return std::string("\x1b[4") + kAnsiColourOf[colour] + "m"; }

}  // namespace

std::string withoutPipeCodes(std::string_view text) {
    std::string plain;
    // One pass only: in "|0|011" the inner |01 goes, and the "|01" that then remains is kept as
    // text.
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

std::vector<std::string> pipeCodedLines(const std::vector<std::string>& colouredLines) {
    auto code = [](int n) { return std::string("|") + static_cast<char>('0' + n / 10) + static_cast<char>('0' + n % 10); };
    std::vector<std::string> lines;
    int inForce = -1;  // the background
    for (const auto& line : colouredLines) {
        std::string coded;
        bool afterForeground = false;
        for (std::size_t i = 0; i < line.size();) {
            if (line.compare(i, 2, "\x1b[") != 0) {
                coded += line[i++];
                afterForeground = false;
                continue;
            }
            auto end = line.find('m', i);
            // A sequence that is never closed is kept as it stands, with the rest of its line.
            if (end == std::string::npos) {
                coded += line.substr(i);
                break;
            }
            auto sequence = std::string_view(line).substr(i, end + 1 - i);
            i = end + 1;
            bool wasForeground = afterForeground;
            afterForeground = false;
            for (int colour = 0; colour < kColourCount; ++colour)
                if (sequence == foreground(colour)) {
                    coded += code(colour);
                    afterForeground = true;
                }
            for (int colour = 0; colour < 8; ++colour)
                if (sequence == background(colour)) {
                    // "|17|14" is written as blue background, yellow, blue background; the last
                    // only restores, so it gives no code. A further |17 typed there does give one,
                    // because wasForeground holds for just the sequence right after a foreground.
                    if (!(wasForeground && colour == inForce)) coded += code(kFirstBackground + colour);
                    inForce = colour;
                }
        }
        lines.push_back(std::move(coded));
    }
    return lines;
}

// The background outlives the call, so each body needs a fresh object.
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
