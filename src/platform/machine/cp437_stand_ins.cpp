#include "platform/machine/cp437_stand_ins.hpp"

namespace dezidu {

namespace {

struct StandIn {
    char32_t from;
    char32_t to;  // the last character of a run of the same stand-in
    std::string_view bytes;
};

// The bullet of the PC character set (U+2219, byte 249): the bullet U+2022 shows as byte 7, which
// a news file must not hold (terminals ring the bell on it).
constexpr std::string_view kBullet = "\xF9";
constexpr std::string_view kNoBreakSpace = "\xFF";

constexpr StandIn kStandIns[] = {
    {0x00A9, 0x00A9, "(C)"},
    {0x00AD, 0x00AD, ""},  // soft hyphen
    {0x00AE, 0x00AE, "(R)"},
    {0x00BE, 0x00BE, "3/4"},
    {0x00D7, 0x00D7, "x"},
    {0x02BC, 0x02BC, "'"},  // modifier letter apostrophe
    {0x02C6, 0x02C6, "^"},
    {0x02DC, 0x02DC, "~"},
    {0x2000, 0x2006, " "},  // en quad to six-per-em space
    {0x2007, 0x2007, kNoBreakSpace},  // figure space
    {0x2008, 0x200A, " "},  // punctuation, thin and hair space
    {0x200B, 0x200D, ""},   // zero-width space, non-joiner, joiner
    {0x2010, 0x2015, "-"},  // hyphen, non-breaking hyphen, figure dash, en dash, em dash, bar
    {0x2018, 0x201B, "'"},  // single quotes
    {0x201C, 0x201F, "\""},  // double quotes
    {0x2022, 0x2023, kBullet},
    {0x2024, 0x2024, "."},
    {0x2025, 0x2025, ".."},
    {0x2026, 0x2026, "..."},
    {0x2027, 0x2027, kBullet},  // hyphenation point
    {0x202F, 0x202F, kNoBreakSpace},  // narrow no-break space
    {0x2030, 0x2030, "o/oo"},
    {0x2032, 0x2032, "'"},  // prime
    {0x2033, 0x2033, "\""},  // double prime
    {0x2034, 0x2034, "'''"},
    {0x2035, 0x2035, "'"},
    {0x2036, 0x2036, "\""},
    {0x2039, 0x2039, "<"},
    {0x203A, 0x203A, ">"},
    {0x2043, 0x2043, "-"},  // hyphen bullet
    {0x2044, 0x2044, "/"},  // fraction slash
    {0x205F, 0x205F, " "},
    {0x2060, 0x2060, ""},  // word joiner
    {0x20AC, 0x20AC, "EUR"},
    {0x2122, 0x2122, "(TM)"},
    {0x2212, 0x2212, "-"},  // minus sign
    {0x2215, 0x2215, "/"},  // division slash
    {0x25CF, 0x25CF, kBullet},  // black circle
    {0x25E6, 0x25E6, kBullet},  // white bullet
    {0xFEFF, 0xFEFF, ""},  // byte-order mark inside a text: a zero-width no-break space
};

}  // namespace

std::optional<std::string_view> cp437StandIn(char32_t ch) {
    for (const auto& s : kStandIns)
        if (ch >= s.from && ch <= s.to) return s.bytes;
    return std::nullopt;
}

}  // namespace dezidu
