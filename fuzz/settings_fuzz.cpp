// The settings reader on any bytes: dezidu.cfg holding the input, then loadSettings. It either
// reads seven settings or fails with error 62 (the file ends before the seventh); nothing else
// may come out of it, and reading never changes the file. Settings that the file can hold are
// written back, with the lines after the seventh as they were read, and read again unchanged.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

#include "config/settings.hpp"
#include "config/settings_file.hpp"
#include "fuzz_folder.hpp"
#include "headless/headless_front_end.hpp"
#include "platform/machine/platform.hpp"
#include "platform/base/platform_error.hpp"

namespace {

using namespace dezidu;

using fuzzing::readWhole;

[[noreturn]] void fail(const std::string& what) { fuzzing::fail("settings", what); }

void writeWhole(const char* name, const std::string& bytes) {
    std::ofstream out(name, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    if (!out) fail("cannot write the settings file");
}

Settings load(Platform& machine, bool& read) {
    Settings settings;
    read = false;
    try {
        loadSettings(machine.files, settings);
        read = true;
    } catch (const PlatformError& error) {
        if (error.number() != err::inputPastEnd) fail("error " + std::to_string(error.number()) + ": " + error.detail());
    }
    return settings;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    dezidu::fuzzing::enterFuzzFolder();
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    writeWhole("dezidu.cfg", bytes);

    HeadlessFrontEnd terminal;
    Platform machine(terminal);
    bool read = false;
    auto settings = load(machine, read);
    if (readWhole("dezidu.cfg") != bytes) fail("reading changed the settings file");
    if (!read) return 0;

    const std::string Settings::*fields[] = {&Settings::divider1,   &Settings::divider2,  &Settings::divider1Colour,
                                             &Settings::divider2Colour, &Settings::textColour, &Settings::asciiPath,
                                             &Settings::ansiPath};
    std::string expected;
    bool fits = true;
    for (auto field : fields) {
        fits &= fitsInSettingsFile(settings.*field);
        expected += settingsLineFor(settings.*field) + "\r\n";
    }
    if (!fits) return 0;
    for (const auto& line : settings.moreLines) expected += line + "\r\n";
    saveSettings(machine.files, settings);
    if (readWhole("dezidu.cfg") != expected) fail("the saved file is not the seven lines and the lines after them");
    auto again = load(machine, read);
    if (!read || !(again == settings)) fail("saved settings read back differently");
    return 0;
}
