// Attribute changes as the terminal description spells them.
#include "platform/terminal/pen.hpp"

#include <cctype>

namespace dezidu {

namespace {

// Select-graphic-rendition sequences side by side ("\e[0m\e[34m\e[46m") as one ("\e[0;34;46m").
std::string joinedRenditions(const std::string& bytes) {
    std::string out, params, single;
    int pending = 0;
    auto flush = [&] {
        if (pending == 1) out += single;
        else if (pending > 1) out += "\x1b[" + params + "m";
        pending = 0;
    };
    std::size_t i = 0;
    while (i < bytes.size()) {
        if (bytes[i] == '\x1b' && i + 1 < bytes.size() && bytes[i + 1] == '[') {
            std::size_t end = i + 2;
            while (end < bytes.size() && (std::isdigit(static_cast<unsigned char>(bytes[end])) || bytes[end] == ';')) ++end;
            if (end < bytes.size() && bytes[end] == 'm') {
                std::string these = bytes.substr(i + 2, end - i - 2);
                if (these.empty()) these = "0";
                if (pending) params += ';' + these;
                else params = these;
                if (!pending) single = bytes.substr(i, end + 1 - i);
                ++pending;
                i = end + 1;
                continue;
            }
        }
        flush();
        out += bytes[i++];
    }
    flush();
    return out;
}

}  // namespace

std::string PenChanges::reset(const std::optional<Pen>& now) const {
    std::string bytes = terminal_.attributesOff;
    // The shift back to the normal set that the reset carries is dropped where that set is
    // known to be in force already: the reset then joins the colour changes after it.
    const std::string& shiftOut = terminal_.alternateOff;
    if (now && !now->alternate && !shiftOut.empty()) {
        auto at = bytes.find(shiftOut);
        if (at != std::string::npos && bytes.size() > shiftOut.size()) bytes.erase(at, shiftOut.size());
    }
    return bytes;
}

std::string PenChanges::to(const std::optional<Pen>& now, const Look& look, Pen& result) const {
    Pen want{look.fg, look.bg, look.bold, look.blink, look.reverse, now && now->alternate};
    if (look.blank() && now) {
        want.fg = now->fg;
        want.bold = now->bold;
        want.blink = now->blink;
    }
    bool mustReset = !now || (now->bold && !want.bold) || (now->blink && !want.blink) || (now->reverse && !want.reverse) ||
                     (now->fg != Look::kDefault && want.fg == Look::kDefault) ||
                     (now->bg != Look::kDefault && want.bg == Look::kDefault);
    if (!mustReset && want == *now) {  // the pen in force serves
        result = want;
        return {};
    }
    Pen from = mustReset ? Pen{} : *now;
    std::string bytes = mustReset ? reset(now) : std::string{};
    if (mustReset) want.alternate = false;
    if (want.bold && !from.bold) bytes += terminal_.bold;
    if (want.blink && !from.blink) bytes += terminal_.blink;
    if (want.reverse && !from.reverse) bytes += terminal_.reverse;
    if (want.fg != from.fg) bytes += filled_(terminal_.foreground, want.fg);
    if (want.bg != from.bg) bytes += filled_(terminal_.background, want.bg);
    result = want;
    return joinedRenditions(bytes);
}

}  // namespace dezidu
