/*
 * Turns the drop file a board writes for a door into a DropFileCaller. readDropFile gathers the
 * bytes up to a size limit, parseDropFile cuts them into lines and picks the format from the first
 * one, and doorSys or door32Sys then reads the fields by line number, counted from 1. The lines
 * are views into those bytes, which must outlive the parsing. Bad content ends in a DropFileError
 * that carries the line at fault, or 0 when the file as a whole is refused.
 */
#include "door/drop_file.hpp"

#include <algorithm>
#include <vector>

#include "platform/files/file_steps.hpp"
#include "platform/files/file_system.hpp"
#include "platform/files/owned_file.hpp"
#include "platform/base/platform_error.hpp"

namespace dezidu {

namespace {

std::string_view trimmed(std::string_view text) {
    auto first = text.find_first_not_of(" \t");
    if (first == std::string_view::npos) return {};
    auto last = text.find_last_not_of(" \t");
    return text.substr(first, last - first + 1);
}

// Bytes from 128 up do not count as control characters, so names in 8-bit character sets pass.
bool isControl(unsigned char byte) { return byte < 32 || byte == 127; }

// The lines of the file, each without its LF and a CR before it. A last line with no line end
// counts; the empty "line" after a final line end does not.
std::vector<std::string_view> linesOf(std::string_view bytes) {
    // "COM1:\r\n\r\n" gives two lines, "COM1:" and an empty one: blank lines must stay, since
    // fields are found by their line number.
    std::vector<std::string_view> lines;
    std::size_t at = 0;
    while (at < bytes.size()) {
        auto end = bytes.find('\n', at);
        auto next = end == std::string_view::npos ? bytes.size() : end + 1;
        auto line = bytes.substr(at, (end == std::string_view::npos ? bytes.size() : end) - at);
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        // Measured without the CR. This line is not in `lines` yet, hence the 1 added to get its
        // number.
        if (line.size() > kDropLineLimit)
            throw DropFileError(static_cast<int>(lines.size()) + 1,
                                "the line is longer than " + std::to_string(kDropLineLimit) + " bytes");
        lines.push_back(line);
        at = next;
    }
    return lines;
}

// Digits only, with no sign. The limit of nine keeps the largest value, 999999999, within a 32-bit
// long, which toNumber relies on.
bool isWholeNumber(std::string_view text) {
    return !text.empty() && text.size() <= 9 && std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

long toNumber(std::string_view text) {
    long value = 0;
    for (char c : text) value = value * 10 + (c - '0');
    return value;
}

// The lines of one drop file, each read as the field it holds.
class Fields {
public:
    Fields(std::vector<std::string_view> lines, const char* format) : lines_(std::move(lines)), format_(format) {}

    // `line` counts from 1 and is not checked here: require must have passed for at least that
    // many lines first.
    std::string_view text(int line) const { return trimmed(lines_[static_cast<std::size_t>(line) - 1]); }
    std::size_t count() const { return lines_.size(); }

    long number(int line, const char* what) const {
        auto field = text(line);
        if (!isWholeNumber(field)) throw DropFileError(line, std::string(what) + " is not a whole number", std::string(field));
        return toNumber(field);
    }

    // Minutes left: a board may write a negative count for a caller with no time left.
    long minutes(int line) const {
        // "-5" gives 0, while a lone "-" falls through to number and is refused there.
        auto field = text(line);
        if (!field.empty() && field[0] == '-' && isWholeNumber(field.substr(1))) return 0;
        return number(line, "the minutes left");
    }

    std::string name(int line) const {
        auto field = text(line);
        // The field is trimmed before this test, so a tab at either end is dropped but one inside
        // the name is refused.
        if (std::any_of(field.begin(), field.end(), [](char c) { return isControl(static_cast<unsigned char>(c)); }))
            throw DropFileError(line, "the caller's name holds control characters", std::string(field));
        return std::string(field);
    }

    void require(std::size_t lines, const char* forms) const {
        if (count() < lines)
            throw DropFileError(static_cast<int>(count()) + 1,
                                std::string("the file ends at line ") + std::to_string(count()) + "; a " + format_ +
                                    " has " + forms);
    }

private:
    std::vector<std::string_view> lines_;
    const char* format_;
};

bool isComPort(std::string_view line) {
    if (line.size() < 5 || line.back() != ':') return false;
    auto prefix = line.substr(0, 3);
    // Clearing bit 0x20 turns a lower-case letter into its capital, so "com1:" matches as well.
    // What stands between "COM" and the colon must be one to nine digits.
    if (!std::equal(prefix.begin(), prefix.end(), "COM", [](char a, char b) { return (a & ~0x20) == b; })) return false;
    return isWholeNumber(line.substr(3, line.size() - 4));
}

// A record number of 0 counts as none, so with an empty name nothing would tell who is calling.
void checkCallerKnown(const DropFileCaller& caller, int nameLine, int recordLine) {
    if (caller.name.empty() && caller.recordNumber == 0)
        throw DropFileError(nameLine, "there is no caller's name here, nor a record number on line " + std::to_string(recordLine));
}

DropFileCaller doorSys(const Fields& fields) {
    fields.require(31, "31 or 52 lines");
    DropFileCaller caller;
    caller.format = DropFileCaller::Format::doorSys;
    caller.name = fields.name(10);
    auto date = fields.text(17);
    caller.lastCall = dropFileDate(date);
    if (!caller.lastCall)
        throw DropFileError(17, "the date of the last call is not MM/DD/YY, MM-DD-YY or MM-DD-YYYY", std::string(date));
    caller.secondsLeft = fields.minutes(19) * 60;
    // Line 18 counts the same time in seconds; a board that leaves it empty gives only the minutes.
    if (auto seconds = fields.text(18); isWholeNumber(seconds)) caller.secondsLeft = std::min(caller.secondsLeft, toNumber(seconds));
    std::string graphics(fields.text(20));
    for (char& c : graphics) c = static_cast<char>(c >= 'a' && c <= 'z' ? c - 32 : c);
    if (graphics == "GR" || graphics == "RIP") caller.ansi = true;
    else if (graphics == "NG" || graphics == "7E") caller.ansi = false;
    else throw DropFileError(20, "the graphics mode is not GR, NG, 7E or RIP", graphics);
    long rows = fields.number(21, "the screen length");
    // A length of 0 is taken as 24 rows, and anything above 1000 is cut to 1000 before it is
    // narrowed to int.
    caller.screenRows = rows == 0 ? 24 : static_cast<int>(std::min(rows, 1000L));
    // Read only when there is no name, so a malformed record number does not turn away a caller
    // who has one.
    if (caller.name.empty()) caller.recordNumber = fields.number(26, "the record number");
    checkCallerKnown(caller, 10, 26);
    return caller;
}

DropFileCaller door32Sys(const Fields& fields) {
    fields.require(11, "11 lines");
    DropFileCaller caller;
    caller.format = DropFileCaller::Format::door32Sys;
    long type = fields.number(1, "the communications type");
    // parseDropFile lets any single digit through to here, so types 3 to 9 are refused at this
    // point, with the type named in the error.
    if (type > 2) throw DropFileError(1, "the communications type is not 0, 1 or 2", std::string(fields.text(1)));
    if (type == 2) {
        long handle = fields.number(2, "the socket's descriptor");
        caller.socket = static_cast<int>(handle);
    }
    caller.name = fields.name(6);
    if (caller.name.empty()) caller.recordNumber = fields.number(5, "the record number");
    caller.secondsLeft = fields.minutes(9) * 60;
    caller.ansi = fields.number(10, "the emulation") >= 1;
    checkCallerKnown(caller, 6, 5);
    return caller;
}

// `month` must be 1 to 12, as it indexes the table. February has 29 days in 2000 but 28 in 1900,
// which divides by 100 and not by 400.
int daysIn(int year, int month) {
    static constexpr int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
    return month == 2 && leap ? 29 : kDays[month - 1];
}

}  // namespace

DropFileError::DropFileError(int line, const std::string& problem, std::string found)
    : std::runtime_error(problem), line_(line), problem_(problem), found_(std::move(found)) {}

std::optional<CalendarDate> dropFileDate(std::string_view text) {
    bool slashes = text.size() == 8 && text[2] == '/' && text[5] == '/';
    // A four-digit year is taken only with dashes: "12/26/2026" is refused. The size is tested
    // before any character is indexed.
    bool dashes = (text.size() == 8 || text.size() == 10) && text[2] == '-' && text[5] == '-';
    if (!slashes && !dashes) return std::nullopt;
    auto month = text.substr(0, 2), day = text.substr(3, 2), year = text.substr(6);
    if (!isWholeNumber(month) || !isWholeNumber(day) || !isWholeNumber(year)) return std::nullopt;
    CalendarDate date;
    date.month = static_cast<int>(toNumber(month));
    date.day = static_cast<int>(toNumber(day));
    date.year = static_cast<int>(toNumber(year));
    // Two-digit years run from 1980 to 2079: 79 becomes 2079 and 80 becomes 1980.
    if (year.size() == 2) date.year += date.year < 80 ? 2000 : 1900;
    // The month has to be tested before daysIn is called with it, and the century settled before
    // that, since leap years depend on it.
    if (date.month < 1 || date.month > 12 || date.day < 1 || date.day > daysIn(date.year, date.month)) return std::nullopt;
    return date;
}

DropFileCaller parseDropFile(std::string_view bytes) {
    auto lines = linesOf(bytes);
    if (lines.empty()) throw DropFileError(1, "the file is empty");
    // `first` views the file's bytes, not the vector, so it stays valid when `lines` is moved
    // below.
    auto first = trimmed(lines[0]);
    if (isComPort(first)) return doorSys(Fields(std::move(lines), "DOOR.SYS"));
    if (first.size() == 1 && first[0] >= '0' && first[0] <= '9') return door32Sys(Fields(std::move(lines), "DOOR32.SYS"));
    throw DropFileError(1, "neither a DOOR.SYS (a COM port, as COM1:) nor a DOOR32.SYS (a communications type, 0 to 2)",
                        std::string(first));
}

DropFileCaller readDropFile(FileSystem& fs, const std::string& hostPath) {
    // Only a regular file is opened: a FIFO or a device would not end, or not soon.
    if (!statusOf(fs, hostPath, "open " + hostPath).isRegular) throw DropFileError(0, "it is not a regular file");
    OwnedFile file(fs, hostPath, OpenFor::reading, hostPath);
    std::string bytes;
    char buffer[8192];
    while (auto got = file.read(buffer, sizeof buffer)) {
        bytes.append(buffer, got);
        // Tested after each piece, so a file that is too long is given up at most 8192 bytes past
        // the limit instead of being read to its end.
        if (bytes.size() > kDropFileLimit)
            throw DropFileError(0, "it is longer than " + std::to_string(kDropFileLimit / 1024) + " KiB");
    }
    return parseDropFile(bytes);
}

}  // namespace dezidu
