/*
 * Gives a test a folder and a HOME of its own, puts the old ones back afterwards, and offers
 * helpers for the files in between. The current folder and HOME belong to the whole process, so a
 * TemporaryFolder must outlive the code that relies on them, and nested ones must end in reverse
 * order. The file helpers pass bytes through without translating line ends.
 */
#include "support/test_machine.hpp"

#include <stdlib.h>

#include <fstream>
#include <random>
#include <sstream>

#include "platform/machine/cp437.hpp"

namespace dezidu::testing {

TemporaryFolder::TemporaryFolder() : previous_(std::filesystem::current_path()) {
    std::random_device random;
    auto base = std::filesystem::temp_directory_path();
    for (;;) {
        path_ = base / ("dezidu-test-" + std::to_string(random()));
        // create_directory gives false when the name is already taken, and another number is
        // tried; other failures throw.
        if (std::filesystem::create_directory(path_)) break;
    }
    std::filesystem::current_path(path_);
    // A rescue copy that the folder cannot take goes to the home folder: in a test, one of the
    // test's own, which does not exist unless the test makes it.
    if (const char* home = std::getenv("HOME")) previousHome_ = home;
    setenv("HOME", (path_ / "home").c_str(), 1);
}

TemporaryFolder::~TemporaryFolder() {
    std::error_code ignored;
    if (previousHome_) setenv("HOME", previousHome_->c_str(), 1);
    else unsetenv("HOME");
    // The folder is left before it is removed, and its owner gets back rights a test may have
    // taken away, which remove_all needs to empty it. The error_code overloads report failures
    // without throwing from the destructor.
    std::filesystem::current_path(previous_, ignored);
    std::filesystem::permissions(path_, std::filesystem::perms::owner_all, ignored);
    std::filesystem::remove_all(path_, ignored);
}

// A file that cannot be opened gives an empty string, just as an empty file does.
std::string readFile(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

void writeFile(const std::filesystem::path& path, std::string_view bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

bool fileExists(const std::filesystem::path& path) { return std::filesystem::exists(path); }

std::set<std::string> folderContents(const std::filesystem::path& folder) {
    std::set<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) names.insert(entry.path().filename().string());
    return names;
}

void copyScreenImages(const std::filesystem::path& folder) {
    for (const char* name : {"data1.dat", "data2.dat"})
        std::filesystem::copy_file(std::filesystem::path(DEZIDU_BINARY_DIR) / "data" / name, folder / name,
                                   std::filesystem::copy_options::overwrite_existing);
}

void emptyCurrentFolder() {
    for (const auto& entry : std::filesystem::directory_iterator(".")) std::filesystem::remove_all(entry.path());
}

void MachineTest::installScreenImages() { copyScreenImages(folder.path()); }

std::string MachineTest::screenRow(int row) const {
    auto text = cp437ToUtf8(machine.screen.rowText(row));
    // A row of blanks alone comes out empty, since npos + 1 wraps to 0.
    return text.substr(0, text.find_last_not_of(' ') + 1);
}

}  // namespace dezidu::testing
