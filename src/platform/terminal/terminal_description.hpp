// What a terminal can do, as its terminfo description says: the strings for moving the cursor,
// erasing, inserting and deleting characters, scrolling and setting colours, and its quirks.
// Strings are kept without their padding; a missing capability is an empty string.
#pragma once

#include <array>
#include <limits>
#include <string>
#include <unordered_map>

namespace dezidu {

struct TerminalDescription {
    // Moving the cursor (parameters counted from 0, as terminfo counts).
    std::string cursorAddress, columnAddress, rowAddress;  // cup, hpa, vpa
    std::string right, right1, left, left1, up, up1, down;  // cuf, cuf1, cub, cub1, cuu, cuu1, cud
    std::string carriageReturn, down1;                      // cr, cud1
    // Erasing, inserting and deleting characters.
    std::string eraseChars, clearToEndOfLine;  // ech, el
    std::string repeatChar;                    // rep: a character and how many times
    std::string insertChars, insertChar1;      // ich, ich1
    std::string deleteChars, deleteChar1;      // dch, dch1
    // Inserting and deleting whole rows.
    std::string insertLines, insertLine1, deleteLines, deleteLine1;  // il, il1, dl, dl1
    // Scrolling a region of rows.
    std::string scrollRegion;                        // csr
    std::string scrollForward, scrollForwardN;       // ind, indn
    std::string scrollReverse, scrollReverseN;       // ri, rin
    // Attributes and colours.
    std::string attributesOff, bold, blink, reverse;  // sgr0, bold, blink, rev
    std::string foreground, background;               // setaf, setab
    int colours = 0;                                  // colors
    // The alternate character set: on, off, and the terminal's character for each VT100 one.
    std::string alternateOn, alternateOff;  // smacs, rmacs
    std::string enableAlternate;            // enacs, which curses sends when it sets up
    std::array<char, 128> alternate{};      // from acsc; 0 where the terminal has none
    bool linesNeedUtf8 = false;             // U8: in UTF-8 the terminal ignores the set

    bool backgroundColourErase = false;  // bce: erasing fills with the current background
    bool autoMargins = false;            // am
    bool eatsNewlineAtMargin = false;    // xenl: the cursor waits at the last column

    // The description of the terminal that curses has loaded.
    static TerminalDescription current();
    // The description of terminal type `term` from the terminfo database; throws
    // std::runtime_error when there is none. The terminal curses uses stays as it was.
    static TerminalDescription named(const std::string& term);
};

// A capability with its parameters filled in (tparm); "" for a missing capability.
std::string withParameters(const std::string& capability, int first);
std::string withParameters(const std::string& capability, int first, int second);

// withParameters, each string worked out once: a frame asks for the same few moves, counts and
// colours again and again, and tparm prints every one. The capabilities are those of one
// description, which outlives the cache: a string is known by its place in memory (and its text).
class FilledCapabilities {
public:
    const std::string& operator()(const std::string& capability, int first) { return filled(capability, first, kNone); }
    const std::string& operator()(const std::string& capability, int first, int second) {
        return filled(capability, first, second);
    }

private:
    static constexpr int kNone = std::numeric_limits<int>::min();
    struct Key {
        const std::string* capability;
        int first, second;
        friend bool operator==(const Key&, const Key&) = default;
    };
    struct KeyHash {
        std::size_t operator()(const Key& key) const noexcept;
    };
    struct Filled {
        bool known = false;
        std::string capability;  // the text it was filled from
        std::string bytes;
    };
    const std::string& filled(const std::string& capability, int first, int second);

    std::unordered_map<Key, Filled, KeyHash> filled_;
};

}  // namespace dezidu
