/*
 * Turns a case folder into a SessionCase, fills the folder a run works in, and describes where the
 * result departs from the case. loadSessionCase checks the form of a case while reading it, so a
 * malformed one throws instead of being compared. The two difference functions gather their
 * mismatches into one text for a failure message and do not stop at the first. Rows are compared
 * without trailing blanks, files byte for byte.
 */
#include "support/session_case.hpp"

#include <algorithm>
#include <cstdio>
#include <sstream>
#include <stdexcept>

#include "support/test_machine.hpp"

namespace dezidu::testing {

namespace fs = std::filesystem;

namespace {

// Takes LF and CR LF line ends alike. A final line end opens no further line, so 25 ended rows
// give 25 strings, not 26.
std::vector<std::string> splitLines(const std::string& text) {
    std::vector<std::string> lines;
    std::string line;
    std::istringstream in(text);
    while (std::getline(in, line)) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        lines.push_back(line);
    }
    return lines;
}

std::string withoutTrailingBlanks(std::string row) {
    // For a row of blanks alone find_last_not_of gives npos, and npos + 1 wraps to 0, so the whole
    // row is erased.
    row.erase(row.find_last_not_of(' ') + 1);
    return row;
}

std::vector<ColourSpan> readColours(const fs::path& file) {
    std::vector<ColourSpan> spans;
    for (const auto& line : splitLines(readFile(file))) {
        if (line.empty() || line[0] == '#') continue;
        ColourSpan span;
        unsigned attr = 0;
        char extra = 0;
        // The fifth conversion catches text after the attribute: exactly four must succeed. The
        // attribute is hexadecimal and the span must end by column 80: "3 79 2 1F" passes, as 79 +
        // 2 - 1 = 80, while a count of 3 would reach 81 and throw.
        if (std::sscanf(line.c_str(), "%d %d %d %x %c", &span.row, &span.col, &span.count, &attr, &extra) != 4 ||
            span.row < 1 || span.row > 25 || span.col < 1 || span.count < 1 || span.col + span.count - 1 > 80 ||
            attr > 0xFF)
            throw std::runtime_error(file.string() + ": not \"row col count attribute\": " + line);
        span.attr = static_cast<std::uint8_t>(attr);
        spans.push_back(span);
    }
    return spans;
}

}  // namespace

fs::path sessionsFolder() { return fs::path(DEZIDU_SOURCE_DIR) / "tests" / "sessions"; }

std::vector<std::string> sessionCaseNames() {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(sessionsFolder()))
        if (entry.is_directory()) names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

SessionCase loadSessionCase(const std::string& name) {
    SessionCase session;
    session.name = name;
    session.folder = sessionsFolder() / name;
    auto fail = [&](const std::string& why) { throw std::runtime_error("session " + name + ": " + why); };

    if (!fs::is_regular_file(session.folder / "keys")) fail("no keys file");
    for (const auto& line : splitLines(readFile(session.folder / "keys"))) session.keys += line;

    if (fs::is_regular_file(session.folder / "screen")) {
        session.hasScreen = true;
        for (auto& row : splitLines(readFile(session.folder / "screen")))
            session.screen.push_back(withoutTrailingBlanks(row));
        if (session.screen.size() != 25)
            fail("screen holds " + std::to_string(session.screen.size()) + " rows, not 25");
    }
    if (fs::is_regular_file(session.folder / "colours")) {
        if (!session.hasScreen) fail("colours without a screen");
        session.colours = readColours(session.folder / "colours");
    }
    auto expect = session.folder / "expect";
    if (fs::is_directory(expect))
        for (const auto& entry : fs::recursive_directory_iterator(expect))
            if (entry.is_regular_file())
                session.expected[fs::relative(entry.path(), expect).string()] = readFile(entry.path());
    // An empty expect/ counts as none: without a screen such a case would have nothing to compare.
    if (!session.hasScreen && session.expected.empty()) fail("neither a screen nor expected files");

    if (fs::is_regular_file(session.folder / "tmux")) {
        auto lines = splitLines(readFile(session.folder / "tmux"));
        if (lines.empty() || lines[0].rfind("skip", 0) != 0) fail("tmux must say \"skip\" and why");
        session.terminalSkipped = true;
        // Drops "skip" and the one character after it: "skip no colours" gives "no colours",
        // "skip" alone an empty reason.
        session.terminalSkipReason = lines[0].size() > 4 ? lines[0].substr(5) : "";
    }
    return session;
}

void prepareSessionFolder(const SessionCase& session, const fs::path& folder) {
    if (fs::is_directory(session.folder / "files"))
        fs::copy(session.folder / "files", folder, fs::copy_options::recursive | fs::copy_options::overwrite_existing);
    // Copied last and overwriting, so a data1.dat among the case's own files gives way to the
    // built one.
    for (const char* image : {"data1.dat", "data2.dat"})
        fs::copy_file(fs::path(DEZIDU_BINARY_DIR) / "data" / image, folder / image,
                      fs::copy_options::overwrite_existing);
}

std::string screenDifferences(const std::vector<std::string>& expected, const std::vector<std::string>& shown) {
    std::string differences;
    for (std::size_t r = 0; r < std::max(expected.size(), shown.size()); ++r) {
        // A row past the end of either list counts as empty. Only the shown row is trimmed here;
        // the expected ones must come trimmed, as loadSessionCase leaves them.
        auto want = r < expected.size() ? expected[r] : "";
        auto got = r < shown.size() ? withoutTrailingBlanks(shown[r]) : "";
        if (want != got)
            differences += "row " + std::to_string(r + 1) + "\n  expected: \"" + want + "\"\n     shown: \"" + got + "\"\n";
    }
    return differences;
}

std::string fileDifferences(const SessionCase& session, const fs::path& folder,
                            const std::function<std::string(std::string)>& adjust) {
    std::string differences;
    // Looks only at the files the case names; others in the folder are not reported.
    for (const auto& [name, bytes] : session.expected) {
        auto path = folder / name;
        if (!fs::is_regular_file(path)) {
            differences += name + ": missing\n";
            continue;
        }
        auto actual = readFile(path);
        if (adjust) actual = adjust(actual);
        if (actual != bytes)
            differences += name + "\n  expected: \"" + printable(bytes) + "\"\n    actual: \"" + printable(actual) + "\"\n";
    }
    return differences;
}

std::string printable(const std::string& bytes) {
    std::string out;
    for (unsigned char c : bytes) {
        // The backslash is escaped too, so \x0D in a message stands for a byte, not for those four
        // characters in the file. Bytes from 128 up pass unchanged, which keeps UTF-8 readable.
        if (c < 32 || c == 127 || c == '\\') {
            char hex[8];
            std::snprintf(hex, sizeof hex, "\\x%02X", c);
            out += hex;
        } else {
            out += static_cast<char>(c);
        }
    }
    return out;
}

}  // namespace dezidu::testing
