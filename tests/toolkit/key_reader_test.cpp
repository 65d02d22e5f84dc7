// The key reader: pushed keys first, in order, then the keyboard.
#include <gtest/gtest.h>

#include "platform/machine/key_codes.hpp"
#include "support/test_machine.hpp"
#include "toolkit/key_reader.hpp"

namespace dezidu::testing {
namespace {

// Each test gets a new reader with nothing pending, on the test machine's keyboard. Keys arrive by
// two ways, typed at the terminal or pushed into the reader, and GetKey hands them out one at a
// time.
class KeyReaderTest : public MachineTest {
protected:
    KeyReader keys{machine.keyboard};
};

TEST_F(KeyReaderTest, NothingPendingAndNoKeyGivesNothingAtOnce) {
    EXPECT_EQ(keys.GetKey(), "");
    // GetKey only looks for a key; it must not put the program to sleep until one comes.
    EXPECT_EQ(terminal.waits(), 0);
}

TEST_F(KeyReaderTest, PushedBlanksComeBeforeKeysTypedMeanwhile) {
    terminal.type("ab");
    keys.PushKeys("   ");
    EXPECT_EQ(keys.GetKey(), " ");
    EXPECT_EQ(keys.GetKey(), " ");
    EXPECT_EQ(keys.GetKey(), " ");
    EXPECT_EQ(keys.GetKey(), "a");
    EXPECT_EQ(keys.GetKey(), "b");
    EXPECT_EQ(keys.GetKey(), "");
}

TEST_F(KeyReaderTest, APushedExtendedKeyComesOutWhole) {
    keys.PushKeys(extendedKey(scan::Up) + "x");
    // An extended key is two characters, NUL and a scan code, and one GetKey must take both.
    EXPECT_EQ(keys.GetKey(), extendedKey(scan::Up));
    EXPECT_EQ(keys.GetKey(), "x");
    // A NUL with nothing after it is handed out alone.
    keys.PushKeys(std::string(1, '\0'));
    EXPECT_EQ(keys.GetKey(), std::string(1, '\0'));
    EXPECT_EQ(keys.pendingKeys(), "");
}

// A later push goes ahead of an earlier one, while the keys within one push keep their order.
TEST_F(KeyReaderTest, NewlyPushedKeysGoInFrontOfOlderPendingOnes) {
    keys.PushKeys(extendedKey(scan::F2));
    keys.PushKeys("  ");
    EXPECT_EQ(keys.GetKey(), " ");
    EXPECT_EQ(keys.GetKey(), " ");
    EXPECT_EQ(keys.GetKey(), extendedKey(scan::F2));
    EXPECT_EQ(keys.pendingKeys(), "");
}

TEST_F(KeyReaderTest, KeyboardKeysKeepTheirCodes) {
    terminal.type("<Up><F5><Del><^Y>");
    // The length is given because a string built from the bare literal would end at the leading
    // NUL and be empty.
    EXPECT_EQ(keys.GetKey(), std::string("\0\x48", 2));
    EXPECT_EQ(keys.GetKey(), std::string("\0\x3f", 2));
    EXPECT_EQ(keys.GetKey(), std::string("\0\x53", 2));
    EXPECT_EQ(keys.GetKey(), "\x19");
}

}  // namespace
}  // namespace dezidu::testing
