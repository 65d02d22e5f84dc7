// Scripted key sessions: one folder per case under tests/sessions, read here for both the
// in-process run on the headless front end and the run of the built program in tmux.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <vector>

namespace dezidu::testing {

// Cells from (row, col) on, `count` of them, that must show the PC attribute `attr`.
struct ColourSpan {
    int row = 1;
    int col = 1;
    int count = 1;
    std::uint8_t attr = 0;
};

struct SessionCase {
    std::string name;
    std::filesystem::path folder;
    std::string keys;                             // key script, its line ends left out
    bool hasScreen = false;
    std::vector<std::string> screen;              // 25 rows, UTF-8, trailing blanks removed
    std::vector<ColourSpan> colours;
    std::map<std::string, std::string> expected;  // path below expect/ -> bytes
    bool terminalSkipped = false;                 // `tmux` says "skip"
    std::string terminalSkipReason;
};

std::filesystem::path sessionsFolder();
// The names of the case folders, sorted.
std::vector<std::string> sessionCaseNames();
// Reads a case; throws std::runtime_error for a case that is not well formed (no `keys`, neither
// `screen` nor `expect/`, a `screen` that is not 25 rows, a bad `colours` line).
SessionCase loadSessionCase(const std::string& name);
// Copies the case's files/ into `folder`, then the program's two screen images.
void prepareSessionFolder(const SessionCase& session, const std::filesystem::path& folder);

// Row by row differences between the expected and the shown screen; "" when they agree.
std::string screenDifferences(const std::vector<std::string>& expected, const std::vector<std::string>& shown);
// Differences between expect/ and the files in `folder`, each read through `adjust`; "" when
// every expected file exists with exactly the expected bytes.
std::string fileDifferences(const SessionCase& session, const std::filesystem::path& folder,
                            const std::function<std::string(std::string)>& adjust = {});
// Bytes made readable for a failure message: control characters as \xNN.
std::string printable(const std::string& bytes);

}  // namespace dezidu::testing
