// Screen image files that are damaged: each ends the run with the unhandled-error report and a
// line that says which file and what is wrong with it; nothing is written on the way out.
#include <gtest/gtest.h>

#include <filesystem>

#include "shell/run.hpp"
#include "support/fault_checks.hpp"
#include "support/test_machine.hpp"
#include "support/settings_text.hpp"

namespace dezidu::testing {
namespace {

const std::string kSettings = settingsBytes();

// A screen image: the marker, a segment, the offset and the count, then the bytes.
std::string image(std::string_view bytes, unsigned offset, unsigned count, unsigned char marker = 0xFD) {
    std::string file{static_cast<char>(marker), '\x00', '\xB8'};
    for (unsigned word : {offset, count}) {
        file += static_cast<char>(word & 0xFF);
        file += static_cast<char>(word >> 8);
    }
    return file + std::string(bytes);
}

class BadScreenImageTest : public MachineTest {
protected:
    void SetUp() override {
        installScreenImages();
        writeFile("dezidu.cfg", kSettings);
    }
};

TEST_F(BadScreenImageTest, EachDamageIsReportedWithTheFileAndWhatIsWrong) {
    const std::string fullScreen(4000, '\x07');
    const struct {
        const char* name;
        const char* file;
        std::string bytes;
        int number;
        std::string detail;
    } cases[] = {
        {"an empty start-up image", "data1.dat", "", 62, "data1.dat: the screen image ends inside its header"},
        {"a menu image of three bytes", "data2.dat", std::string("\xFD\x00\xB8", 3), 62, "data2.dat: the screen image ends inside its header"},
        {"shorter than its header says", "data2.dat", image(fullScreen.substr(0, 1234), 0, 4000), 62,
         "data2.dat: the screen image ends inside its screen bytes"},
        {"without its marker", "data1.dat", image(fullScreen, 0, 4000, 0x00), 54,
         "data1.dat: not a screen image (no 0xFD marker)"},
        {"a text file instead", "data2.dat", "Main menu\r\n", 54, "data2.dat: not a screen image (no 0xFD marker)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        installScreenImages();
        writeFile(c.file, c.bytes);
        HeadlessFrontEnd keys;
        keys.type("x");
        Platform fresh(keys);
        auto end = runProgram(fresh);
        EXPECT_EQ(end.exitStatus, 1);
        EXPECT_TRUE(end.keepScreen);
        EXPECT_EQ(end.errorLine, "error " + std::to_string(c.number) + ": " + c.detail);
        EXPECT_TRUE(showsErrorReport(fresh.screen, c.number));
        // The damaged file and the settings are left as they were, and no scratch file stays.
        EXPECT_EQ(readFile(c.file), c.bytes);
        EXPECT_EQ(readFile("dezidu.cfg"), kSettings);
        EXPECT_FALSE(fileExists("dezidu.tmp"));
    }
}

TEST_F(BadScreenImageTest, AnImageReachingPastTheScreenIsCutAtItsEnd) {
    // 100 bytes from offset 3990: the last five cells are drawn, the rest has no place.
    std::string bytes;
    for (int i = 0; i < 50; ++i) bytes += {static_cast<char>('a' + i % 26), '\x1E'};
    writeFile("data1.dat", image(bytes, 3990, 100));
    terminal.type("");
    EXPECT_THROW(runProgram(machine), ScriptExhausted);
    EXPECT_EQ(screenRow(25).substr(75), "abcde");
    EXPECT_EQ(attrAt(25, 80), 0x1E);
    EXPECT_EQ(machine.screen.cell(25, 75), (Cell{' ', 0x07}));
    // An offset past the screen draws nothing and is no error either.
    writeFile("data1.dat", image("xy", 0xFFFF, 2));
    HeadlessFrontEnd keys;
    keys.type("x<Esc>");
    Platform fresh(keys);
    EXPECT_EQ(runProgram(fresh).exitStatus, 0);
}

}  // namespace
}  // namespace dezidu::testing
