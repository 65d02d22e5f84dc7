#include "shell/screen_image.hpp"

#include "platform/machine/platform.hpp"
#include "platform/base/platform_error.hpp"

namespace dezidu {

namespace {
constexpr unsigned char kMarker = 0xFD;
constexpr std::size_t kHeaderSize = 7;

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

void loadScreenImage(Platform& machine, std::string_view fileName) {
    auto& files = machine.files;
    int number = files.open(fileName, FileMode::input);
    auto header = readImageBytes(files, number, kHeaderSize, fileName, "header");
    if (static_cast<unsigned char>(header[0]) != kMarker) {
        files.close(number);
        throw PlatformError(err::badFileMode, std::string(fileName) + ": not a screen image (no 0xFD marker)");
    }
    auto offset = littleEndianWord(header, 3);
    auto count = littleEndianWord(header, 5);
    auto data = readImageBytes(files, number, count, fileName, "screen bytes");
    files.close(number);
    machine.screen.copyIn(offset, data);
}

}  // namespace dezidu
