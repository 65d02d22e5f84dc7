// F2: the text byte for byte into the named file, the name given back as 40 characters, and a
// failed save that leaves the operator in the editor with the text.
#include <cerrno>

#include "editor_fixture.hpp"
#include "platform/machine/sound.hpp"
#include "recording_front_end.hpp"
#include "support/faulty_file_system.hpp"

namespace dezidu::testing {
namespace {

using EditorSavingTest = EditorTest;

// Lists the current folder, so a file saved under a second name shows up too. The names are sorted
// because directory_iterator gives no fixed order.
std::vector<std::string> filesInFolder() {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(std::filesystem::current_path()))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

TEST_F(EditorSavingTest, F2WritesTheTextAsItIs) {
    // The last case holds 7 bytes with a 0x1A among them, which DOS programs took as the end of a
    // text file. It has to reach the file with the bytes around it unchanged, and the explicit
    // length keeps the count exact.
    const struct {
        std::string text, keys, bytes;
    } cases[] = {
        {"", "<F2>", " \r\n"},
        {"\r\n", "<F2>", "\r\n"},
        {"one\r\ntwo", "<F2>", "one\r\ntwo\r\n"},
        {"", "Hello<Enter>world<F2>", "Hello\r\nworld \r\n"},
        {std::string("a\x01\x1a\xff" "b\r\n", 7), "<F2>", std::string("a\x01\x1a\xff" "b\r\n", 7)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.keys);
        p = bulletinParameters(c.text);
        edit(c.keys);
        EXPECT_EQ(p.editCode, edit_code::saved);
        EXPECT_EQ(readFile("DEZIDU.TMP"), c.bytes);
        // The text in the parameters has to match the file too, including the final CR LF added on
        // entry.
        EXPECT_EQ(p.text, c.bytes);
    }
}

TEST_F(EditorSavingTest, TheNameComesBackAsFortyCharactersAndTheFileHasTheNameItself) {
    edit("<F2>");
    // 10 characters and 30 blanks make 40. The blanks are only in the returned name; the folder
    // listing below shows the file without them.
    EXPECT_EQ(p.fileName, "DEZIDU.TMP" + std::string(30, ' '));
    EXPECT_EQ(filesInFolder(), std::vector<std::string>{"DEZIDU.TMP"});

    std::string longName = "abcdefghijklmnopqrstuvwxyz0123456789ABCDEFGHI";  // 45 characters
    p = bulletinParameters("x\r\n");
    p.fileName = longName;
    edit("<F2>");
    // The name is cut before the file is opened, so the 40 characters given back are also the name
    // on the disk.
    EXPECT_EQ(p.fileName, longName.substr(0, 40));
    EXPECT_EQ(readFile(longName.substr(0, 40)), "x\r\n");
    EXPECT_FALSE(fileExists(longName));

    // Saving again under the padded name writes the same file.
    p.editCode = edit_code::editing;
    p.text = "y\r\n";
    edit("<F2>");
    EXPECT_EQ(readFile(longName.substr(0, 40)), "y\r\n");
}

TEST_F(EditorSavingTest, SavingReplacesAllOfAnExistingFile) {
    // The old file has its name in lower case, while the editor saves to DEZIDU.TMP. The save has
    // to find it despite the case, or the folder would end up with two files.
    writeFile("dezidu.tmp", std::string(5000, 'o') + "\r\n");
    p = bulletinParameters("short\r\n");
    edit("<F2>");
    // The old file had 5002 bytes and the new text has 7, so leftover bytes would show that the
    // file was overwritten but not cut.
    EXPECT_EQ(readFile("dezidu.tmp"), "short\r\n");
    EXPECT_EQ(filesInFolder(), std::vector<std::string>{"dezidu.tmp"});
}

class FailedSaveTest : public ::testing::Test {
protected:
    // Members are built in the order they are declared: the machine needs the terminal and the
    // disk, and the key reader needs the machine's keyboard, so this order has to stay.
    TemporaryFolder folder;
    FaultyFileSystem disk;
    RecordingFrontEnd terminal;
    Platform machine{terminal, disk};
    KeyReader keys{machine.keyboard};
    EditParameters p = bulletinParameters("the bulletin\r\n");

    FailedSaveTest() { machine.console.setColour(11, 0); }
    // Each message is shown on the screen before its key comes.
    void acknowledge(std::string_view key) {
        // The lock step stands before the key in the script, so the key is not there until the
        // wait has met that step first.
        terminal.inner.changeLocks({});
        terminal.inner.type(key);
    }
};

TEST_F(FailedSaveTest, IntoAMissingFolderEachFailureIsShownAndTheEditorStaysOpen) {
    p.fileName = "missing\\DEZIDU.TMP";
    terminal.inner.type("<F2>");
    acknowledge("a");
    // A key with an extended code must also take a message away as a whole; a piece left over
    // would reach the editor, and the text and key count checked below would differ.
    acknowledge("<Home>");
    terminal.inner.changeLocks({});  // the editor shown again, still open
    terminal.inner.type("<Esc>");
    EditText(machine, keys, p);

    // A failed open brings two messages, one after the other, and so needs two keys. The failed
    // write in AFullDiskIsReportedAndTheSaveCanBeTriedAgain brings only one.
    EXPECT_EQ(terminal.messages(), (std::vector<std::string>{"PATH NOT FOUND", "IMPROPER FILE LOGIC"}));
    EXPECT_EQ(terminal.inner.tones(), std::vector<ToneRecord>(2, ToneRecord{50, ticks(5)}));
    EXPECT_EQ(p.editCode, edit_code::abandoned);
    EXPECT_EQ(p.text, "the bulletin\r\n");
    // The name is padded to 40 characters even though the save failed: 18 for the path and 22
    // blanks.
    EXPECT_EQ(p.fileName, "missing\\DEZIDU.TMP" + std::string(22, ' '));
    EXPECT_EQ(terminal.inner.keysLeft(), 0u);
    EXPECT_FALSE(std::filesystem::exists("missing"));
    // The last frame shows the editor's window again where the box stood.
    EXPECT_EQ(terminal.frames.back().cell(14, 20), (Cell{' ', 19}));
    EXPECT_EQ(terminal.frames.back().cell(3, 2), (Cell{'t', 19}));
}

TEST_F(FailedSaveTest, AfterAFailedSaveTheOperatorKeepsTheTextAndCanSaveAgain) {
    p.fileName = "later/DEZIDU.TMP";
    Editor editor(machine, keys, p);
    editor.enter();
    terminal.inner.type("<F2>xy");  // the two keys take the two messages away
    // One pass takes in F2, both messages and their keys, and returns true because the failed save
    // leaves the session open.
    ASSERT_TRUE(editor.pass());
    EXPECT_EQ(p.editCode, edit_code::editing);
    EXPECT_EQ(editor.trap().reports(), 2);

    std::filesystem::create_directory("later");
    terminal.inner.type("!<F2>");
    // The first pass types the "!" and the second saves and ends the session. The file then starts
    // with "!" and has no x or y, so the keys for the messages did not get into the text.
    ASSERT_TRUE(editor.pass());
    ASSERT_FALSE(editor.pass());
    editor.finish();
    EXPECT_EQ(p.editCode, edit_code::saved);
    EXPECT_EQ(readFile("later/DEZIDU.TMP"), "!the bulletin\r\n");
    // The count of reports is kept for the whole session, so it is still 2 after a save that
    // worked.
    EXPECT_EQ(editor.trap().reports(), 2);
}

TEST_F(FailedSaveTest, AFullDiskIsReportedAndTheSaveCanBeTriedAgain) {
    // Only the first write fails, so the second F2 goes through without the fault having to be
    // removed.
    disk.failAt(Operation::write, 1, ENOSPC);
    terminal.inner.type("<F2>");
    acknowledge("k");
    terminal.inner.type("<F2>");
    EditText(machine, keys, p);
    EXPECT_EQ(terminal.messages(), std::vector<std::string>{"DISK IS FULL"});
    EXPECT_EQ(p.editCode, edit_code::saved);
    EXPECT_EQ(readFile("DEZIDU.TMP"), "the bulletin\r\n");
}

TEST_F(FailedSaveTest, AFileThatCannotBeOpenedIsReportedByTheFailure) {
    const struct {
        int errnoValue;
        std::vector<std::string> messages;
    } cases[] = {
        {EACCES, {"BAD PATH/FILE", "IMPROPER FILE LOGIC"}},
        {EROFS, {"FILE LOCK", "IMPROPER FILE LOGIC"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.errnoValue);
        // messages() goes through all the frames kept so far, so without this the second case
        // would also find the messages of the first.
        terminal.frames.clear();
        disk.clearFaults();
        // The fault is set for the first open, so the count has to start again for each case.
        disk.resetCounts();
        disk.failAt(Operation::open, 1, c.errnoValue);
        // Also puts back the entry code, which the Esc of the previous case left at abandoned.
        p = bulletinParameters("text\r\n");
        terminal.inner.type("<F2>");
        acknowledge("a");
        acknowledge("b");
        terminal.inner.type("<Esc>");
        EditText(machine, keys, p);
        EXPECT_EQ(terminal.messages(), c.messages);
        EXPECT_EQ(p.editCode, edit_code::abandoned);
        // The open itself failed, so not even an empty file may be left behind.
        EXPECT_FALSE(fileExists("DEZIDU.TMP"));
    }
}

}  // namespace
}  // namespace dezidu::testing
