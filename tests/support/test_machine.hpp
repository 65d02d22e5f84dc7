// The fixture of in-process tests: a fresh temporary folder as the current folder, and a
// headless machine whose keys, clock and date the test sets.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <set>
#include <string>

#include "headless/headless_front_end.hpp"
#include "platform/machine/platform.hpp"
#include "platform/base/platform_error.hpp"

namespace dezidu::testing {

// A temporary folder that becomes the current folder for its lifetime; HOME is its "home", which
// the test may create.
class TemporaryFolder {
public:
    TemporaryFolder();
    ~TemporaryFolder();
    const std::filesystem::path& path() const { return path_; }

private:
    std::filesystem::path path_;
    std::filesystem::path previous_;
    std::optional<std::string> previousHome_;
};

// Whole-file helpers on the real file system.
std::string readFile(const std::filesystem::path& path);
void writeFile(const std::filesystem::path& path, std::string_view bytes);
bool fileExists(const std::filesystem::path& path);
// The names of the entries of a folder.
std::set<std::string> folderContents(const std::filesystem::path& folder = ".");
// Copies the program's two screen images, as this build drew them, into `folder`.
void copyScreenImages(const std::filesystem::path& folder = ".");
// Removes everything in the current folder.
void emptyCurrentFolder();

// The error number `action` fails with, or 0 when it succeeds.
template <typename F>
int errorNumberOf(F&& action) {
    try {
        action();
    } catch (const PlatformError& e) {
        return e.number();
    }
    return 0;
}

// A headless machine in a temporary current folder.
class MachineTest : public ::testing::Test {
protected:
    TemporaryFolder folder;
    HeadlessFrontEnd terminal;
    Platform machine{terminal};

    // Copies the program's two screen images into the current folder.
    void installScreenImages();
    // The row as the machine's screen memory holds it now, in UTF-8, trailing blanks removed.
    std::string screenRow(int row) const;
    std::uint8_t attrAt(int row, int col) const { return machine.screen.cell(row, col).attr; }
};

}  // namespace dezidu::testing
