// The attributes in force on the terminal (its pen) and the bytes that change them: only what
// changes, in one select-graphic-rendition sequence where the description's strings allow.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "platform/terminal/cell_look.hpp"
#include "platform/terminal/terminal_description.hpp"

namespace dezidu {

struct Pen {
    std::uint8_t fg = Look::kDefault;
    std::uint8_t bg = Look::kDefault;
    bool bold = false;
    bool blink = false;
    bool reverse = false;
    bool alternate = false;  // the line-drawing set is shifted in
    friend bool operator==(const Pen&, const Pen&) = default;
};

class PenChanges {
public:
    // The colours are filled in through `filled`, which serves `terminal`.
    PenChanges(const TerminalDescription& terminal, FilledCapabilities& filled) : terminal_(terminal), filled_(filled) {}

    // The bytes from pen `now` (empty: not known) to the pen a cell of `look` needs, which is
    // put in `result`; a blank keeps the foreground, bold and blink it finds. The character set
    // stays as it was, unless the attributes had to be reset.
    std::string to(const std::optional<Pen>& now, const Look& look, Pen& result) const;
    // The bytes that turn every attribute off (and shift the line-drawing set out).
    std::string reset(const std::optional<Pen>& now) const;
    // The bytes that shift the line-drawing set in or out.
    const std::string& shift(bool alternate) const { return alternate ? terminal_.alternateOn : terminal_.alternateOff; }

private:
    const TerminalDescription& terminal_;
    FilledCapabilities& filled_;
};

}  // namespace dezidu
