// dezidu edit in a real terminal: the bulletin opens in the sysop's own editor (vi) as UTF-8 with
// its pipe codes, what is written there goes into both news files in its place, an editor that
// fails changes nothing, and the terminal is left as it was found.
#include <filesystem>

#include "support/settings_text.hpp"
#include "system/terminal_fixture.hpp"

namespace dezidu::testing {
namespace {

class EditTerminal : public TerminalTest {
protected:
    void SetUp() override {
        TerminalTest::SetUp();
        if (!std::filesystem::exists("/usr/bin/vi")) GTEST_SKIP() << "no vi to edit the bulletin in";
        writeFile(folder.path() / "dezidu.cfg", settingsBytes());
        writeFile(folder.path() / "body.txt", "Caf\xC3\xA9 |12open\xE2\x96\x91\n");
        for (const char* subject : {"Older", "Newer"}) {
            auto posted = runCommand({program, "-C", folder.path().string(), "post", "-s", subject, "--codes",
                                      (folder.path() / "body.txt").string()});
            ASSERT_EQ(posted.status, 0) << posted.err;
        }
    }

    // `dezidu edit ARGUMENTS` with vi as the editor, in tmux.
    std::unique_ptr<TmuxSession> edit(const std::string& arguments) {
        auto script = folder.path() / "edit.sh";
        writeFile(script, "#!/bin/sh\nVISUAL= EDITOR=vi TMPDIR='" + folder.path().string() + "' exec '" + program +
                              "' edit " + arguments + "\n");
        std::filesystem::permissions(script, std::filesystem::perms::owner_all);
        return std::make_unique<TmuxSession>(folder.path(), "tmux-256color", "C.UTF-8", script.string());
    }

    const std::string program = DEZIDU_BINARY_DIR "/dezidu";
};

TEST_F(EditTerminal, WhatIsWrittenInViGoesInItsPlace) {
    auto before = readFile(folder.path() / "NEWS.ANS");
    auto session = edit("2");
    // vi may draw its status line before the text: wait for both.
    ASSERT_TRUE(session->waitFor("bulletin-2.txt")) << session->dump();
    ASSERT_TRUE(session->waitFor("open\xE2\x96\x91")) << session->dump();
    EXPECT_EQ(session->screen()[0], "Caf\xC3\xA9 |12open\xE2\x96\x91") << session->dump();
    session->send("A, now |14late<Esc>:wq<Enter>");
    ASSERT_TRUE(session->waitForExit()) << session->dump();
    EXPECT_EQ(session->exitStatus(), 0) << session->errors();
    EXPECT_EQ(session->errors(), "");
    EXPECT_EQ(session->sttyAfter(), session->sttyBefore());
    auto ansi = readFile(folder.path() / "NEWS.ANS");
    EXPECT_NE(ansi.find("Caf\x82 \x1b[1;31mopen\xB0, now \x1b[1;33mlate \r\n"), std::string::npos) << ansi;
    // The newer bulletin above it is as it was, byte for byte.
    auto firstEnd = before.find("Posted with Dezidu\r\n") + 20;
    EXPECT_EQ(ansi.substr(0, firstEnd), before.substr(0, firstEnd));
    for (const auto& entry : std::filesystem::directory_iterator(folder.path()))
        EXPECT_EQ(entry.path().filename().string().rfind("dezidu-", 0), std::string::npos) << entry.path();
}

TEST_F(EditTerminal, AnEditorThatFailsChangesNothing) {
    auto plain = readFile(folder.path() / "NEWS.TXT");
    auto ansi = readFile(folder.path() / "NEWS.ANS");
    auto session = edit("1 -s Changed");
    ASSERT_TRUE(session->waitFor("bulletin-1.txt")) << session->dump();
    session->send(":cq<Enter>");
    ASSERT_TRUE(session->waitForExit()) << session->dump();
    EXPECT_EQ(session->exitStatus(), 1);
    EXPECT_NE(session->errors().find("dezidu: edit: the editor (vi) ended with status 1; nothing was changed\n"),
              std::string::npos)
        << session->errors();
    EXPECT_EQ(session->sttyAfter(), session->sttyBefore());
    EXPECT_EQ(readFile(folder.path() / "NEWS.TXT"), plain);
    EXPECT_EQ(readFile(folder.path() / "NEWS.ANS"), ansi);
}

}  // namespace
}  // namespace dezidu::testing
