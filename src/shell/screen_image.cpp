/*
 * Finds a screen image, checks it and copies its bytes to the screen. A file of that name in the
 * current folder wins over the installed one, which is located from the program's own folder. The
 * header is read first, since it holds the marker, the place on the screen and the number of bytes
 * that follow.
 */
#include "shell/screen_image.hpp"

#include <algorithm>

#include "platform/files/file_lookup.hpp"
#include "platform/files/file_system.hpp"
#include "platform/base/platform_error.hpp"
#include "platform/machine/host_process.hpp"
#include "platform/machine/platform.hpp"

#ifndef DEZIDU_DATA_FROM_PROGRAM
#error "DEZIDU_DATA_FROM_PROGRAM is the installed data folder as seen from the program's; the build defines it"
#endif

namespace dezidu {

namespace {
constexpr unsigned char kMarker = 0xFD;
// The marker is byte 0, the offset bytes 3-4, the count bytes 5-6; bytes 1-2 are read but not
// looked at.
constexpr std::size_t kHeaderSize = 7;

// Low byte first: 0x34 0x12 gives 0x1234. The casts keep bytes from 0x80 up from turning negative
// where char is signed.
unsigned littleEndianWord(const std::string& bytes, std::size_t at) {
    return static_cast<unsigned char>(bytes[at]) | (static_cast<unsigned char>(bytes[at + 1]) << 8);
}

// Reads `count` bytes, naming the image in the error when the file ends too soon.
std::string readImageBytes(Files& files, int number, std::size_t count, std::string_view fileName, const char* part) {
    try {
        return files.readBytes(number, count);
    } catch (const PlatformError& e) {
        if (e.number() != err::inputPastEnd) throw;
        throw PlatformError(err::inputPastEnd, std::string(fileName) + ": the screen image ends inside its " + part);
    }
}
}  // namespace

std::string installedImage(const std::string& programFolder, std::string_view fileName) {
    if (programFolder.empty()) return {};
    // Each leading ".." of the way there takes the last part off the program's folder.
    std::string folder = programFolder;
    std::string_view way = DEZIDU_DATA_FROM_PROGRAM;
    while (way.substr(0, 3) == "../" && folder.size() > 1) {
        // Cuts at the last slash but keeps a leading one: "/usr/bin" becomes "/usr", and "/bin"
        // becomes "/", not an empty string.
        folder.erase(std::max<std::size_t>(folder.rfind('/'), 1));
        way.remove_prefix(3);
    }
    return folder + "/" + std::string(way) + "/" + std::string(fileName);
}

void loadScreenImage(Platform& machine, std::string_view fileName) {
    auto& files = machine.files;
    std::string path(fileName);
    std::string installed;
    if (!fileExists(files, fileName)) {
        installed = installedImage(programFolder(), fileName);
        FileStatus st;
        if (!installed.empty() && files.fileSystem().status(installed, st) == 0 && st.isRegular) path = installed;
    }
    int number = 0;
    try {
        number = files.open(path, FileMode::input);
    } catch (const PlatformError& e) {
        // In neither place: the message names both.
        if (e.number() != err::fileNotFound || installed.empty() || path == installed) throw;
        throw PlatformError(e.number(), e.detail() + " (nor in " + installed.substr(0, installed.rfind('/')) + ")");
    }
    auto header = readImageBytes(files, number, kHeaderSize, fileName, "header");
    if (static_cast<unsigned char>(header[0]) != kMarker) {
        files.close(number);
        throw PlatformError(err::badFileMode, std::string(fileName) + ": not a screen image (no 0xFD marker)");
    }
    auto offset = littleEndianWord(header, 3);
    auto count = littleEndianWord(header, 5);
    // Read in full before the screen is touched, so a file cut short leaves the screen as it was.
    auto data = readImageBytes(files, number, count, fileName, "screen bytes");
    files.close(number);
    machine.screen.copyIn(offset, data);
}

}  // namespace dezidu
