/*
 * Gives a fuzz target its own working folder, held in one process-wide path that is set on first
 * entry and used again at exit, with helpers to read a file and to stop.
 */
#include "fuzz_folder.hpp"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

namespace dezidu::fuzzing {

namespace {
std::filesystem::path gFolder;

void removeFolder() {
    std::error_code ignored;
    std::filesystem::current_path("/", ignored);
    std::filesystem::remove_all(gFolder, ignored);
}
}  // namespace

void enterFuzzFolder() {
    // Later calls return here, so one folder serves the whole run.
    if (!gFolder.empty()) return;
    std::string pattern = (std::filesystem::temp_directory_path() / "dezidu-fuzz-XXXXXX").string();
    // mkdtemp fills in the X's in place, so pattern afterwards holds the real path.
    if (!::mkdtemp(pattern.data())) {
        std::perror("dezidu fuzz: cannot make a temporary folder");
        std::abort();
    }
    gFolder = pattern;
    std::filesystem::current_path(gFolder);
    std::atexit(removeFolder);
}

std::string readWhole(const char* name) {
    std::ifstream in(name, std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

void fail(const char* target, const std::string& what) {
    std::fprintf(stderr, "%s fuzz: %s\n", target, what.c_str());
    std::abort();
}

}  // namespace dezidu::fuzzing
