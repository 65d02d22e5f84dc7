// The terminal's capabilities, read from the terminfo description curses has loaded.
#include "platform/terminal/terminal_description.hpp"

#include <curses.h>
#include <term.h>  // after our headers: it defines capability names as macros

#include <unistd.h>

#include <stdexcept>
#include <string>

namespace dezidu {

namespace {

// Padding ("$<5>", "$<2*/>") is a delay for hardware terminals; terminals that take the flow of
// bytes as it comes need none, and a pad character would only cost bytes.
std::string withoutPadding(const char* value) {
    // What stands between the marks is dropped whatever it holds: a$<5>b becomes ab. A $< that is
    // never closed stays as ordinary text.
    std::string text;
    for (const char* at = value; *at; ++at) {
        if (at[0] == '$' && at[1] == '<') {
            const char* end = at + 2;
            while (*end && *end != '>') ++end;
            if (*end == '>') {
                // The loop's own step then moves past the closing mark.
                at = end;
                continue;
            }
        }
        text += *at;
    }
    return text;
}

std::string stringCapability(const char* name) {
    char* value = tigetstr(const_cast<char*>(name));
    // tigetstr answers null for a string the terminal lacks and -1 for a name that is no string
    // capability; both become empty, so callers have one case to test.
    if (!value || value == reinterpret_cast<char*>(-1)) return {};
    return withoutPadding(value);
}

// tigetflag gives -1 for a name that is no flag, which a plain truth test would take as set.
bool flagCapability(const char* name) { return tigetflag(const_cast<char*>(name)) > 0; }

}  // namespace

// Reads whichever terminal cur_term points to, so curses or setupterm must have loaded one first.
// The strings are copied, so the result outlives that terminal.
TerminalDescription TerminalDescription::current() {
    TerminalDescription d;
    d.cursorAddress = stringCapability("cup");
    d.columnAddress = stringCapability("hpa");
    d.rowAddress = stringCapability("vpa");
    d.right = stringCapability("cuf");
    d.right1 = stringCapability("cuf1");
    d.left = stringCapability("cub");
    d.left1 = stringCapability("cub1");
    d.up = stringCapability("cuu");
    d.up1 = stringCapability("cuu1");
    d.down = stringCapability("cud");
    d.carriageReturn = stringCapability("cr");
    d.down1 = stringCapability("cud1");
    d.eraseChars = stringCapability("ech");
    d.clearToEndOfLine = stringCapability("el");
    d.repeatChar = stringCapability("rep");
    d.insertChars = stringCapability("ich");
    d.insertChar1 = stringCapability("ich1");
    d.deleteChars = stringCapability("dch");
    d.deleteChar1 = stringCapability("dch1");
    d.insertLines = stringCapability("il");
    d.insertLine1 = stringCapability("il1");
    d.deleteLines = stringCapability("dl");
    d.deleteLine1 = stringCapability("dl1");
    d.scrollRegion = stringCapability("csr");
    d.scrollForward = stringCapability("ind");
    d.scrollForwardN = stringCapability("indn");
    d.scrollReverse = stringCapability("ri");
    d.scrollReverseN = stringCapability("rin");
    d.attributesOff = stringCapability("sgr0");
    d.bold = stringCapability("bold");
    d.blink = stringCapability("blink");
    d.reverse = stringCapability("rev");
    d.foreground = stringCapability("setaf");
    d.background = stringCapability("setab");
    int colours = tigetnum(const_cast<char*>("colors"));
    // tigetnum reports an absent number as negative; here that becomes 0 colours.
    d.colours = colours > 0 ? colours : 0;
    d.alternateOn = stringCapability("smacs");
    d.alternateOff = stringCapability("rmacs");
    d.enableAlternate = stringCapability("enacs");
    auto pairs = stringCapability("acsc");
    // The text holds pairs with the VT100 character first: the pair qx sets alternate['q'] to x.
    // An odd character left at the end is ignored.
    for (std::size_t i = 0; i + 1 < pairs.size(); i += 2) {
        // As a signed char, a byte above 127 could become a negative index; unsigned, it fails the
        // size test and is skipped.
        auto vt100 = static_cast<unsigned char>(pairs[i]);
        if (vt100 < d.alternate.size()) d.alternate[vt100] = pairs[i + 1];
    }
    d.linesNeedUtf8 = tigetnum(const_cast<char*>("U8")) > 0;
    d.backgroundColourErase = flagCapability("bce");
    d.autoMargins = flagCapability("am");
    d.eatsNewlineAtMargin = flagCapability("xenl");
    return d;
}

TerminalDescription TerminalDescription::named(const std::string& term) {
    TERMINAL* previous = cur_term;
    int error = 0;
    // Given somewhere to put the error, setupterm returns on failure instead of printing a message
    // and ending the program.
    if (setupterm(term.c_str(), STDOUT_FILENO, &error) != OK) {
        set_curterm(previous);
        throw std::runtime_error("no terminal description for " + term);
    }
    auto description = current();
    // set_curterm puts the previous terminal back and returns the temporary one, which is then
    // freed. The capabilities must be read before this, while the temporary one is still current.
    del_curterm(set_curterm(previous));
    return description;
}

std::string withParameters(const std::string& capability, int first) {
    if (capability.empty()) return {};
    // tiparm's result lies in storage that its next call reuses, so it is copied out at once.
    char* text = tiparm(capability.c_str(), first);
    return text ? withoutPadding(text) : std::string{};
}

std::string withParameters(const std::string& capability, int first, int second) {
    if (capability.empty()) return {};
    char* text = tiparm(capability.c_str(), first, second);
    return text ? withoutPadding(text) : std::string{};
}

std::size_t FilledCapabilities::KeyHash::operator()(const Key& key) const noexcept {
    std::size_t hash = std::hash<const void*>()(key.capability);
    // The hash so far is mixed into each step, so the order of the two parameters counts.
    hash ^= std::hash<int>()(key.first) + 0x9e3779b97f4a7c15u + (hash << 6) + (hash >> 2);
    hash ^= std::hash<int>()(key.second) + 0x9e3779b97f4a7c15u + (hash << 6) + (hash >> 2);
    return hash;
}

// References into an unordered_map survive its growth, so a returned string stays valid while
// other entries are added. Its text changes only when the same key is filled again.
const std::string& FilledCapabilities::filled(const std::string& capability, int first, int second) {
    Filled& entry = filled_[Key{&capability, first, second}];
    // The key holds just the address of the capability; comparing the text as well catches a
    // string that was changed in place.
    if (!entry.known || entry.capability != capability) {
        entry.known = true;
        entry.capability = capability;
        // kNone, the lowest int, marks the form with one parameter, so it cannot serve as a real
        // second parameter.
        entry.bytes = second == kNone ? withParameters(capability, first) : withParameters(capability, first, second);
    }
    return entry.bytes;
}

}  // namespace dezidu
