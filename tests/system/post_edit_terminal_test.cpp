// dezidu post --edit in a real terminal: the sysop's own editor (vi) gets the terminal as it is,
// the text written there is posted, and the terminal is left as it was found.
#include <filesystem>

#include "system/terminal_fixture.hpp"
#include "support/settings_text.hpp"

namespace dezidu::testing {
namespace {

using PostEditTerminal = TerminalTest;

TEST_F(PostEditTerminal, TheTextWrittenInViIsPosted) {
    if (!std::filesystem::exists("/usr/bin/vi")) GTEST_SKIP() << "no vi to write the bulletin in";
    writeFile(folder.path() / "dezidu.cfg", settingsBytes());
    auto script = folder.path() / "post.sh";
    writeFile(script, "#!/bin/sh\nVISUAL= EDITOR=vi TMPDIR='" + folder.path().string() + "' exec '" DEZIDU_BINARY_DIR
                      "/dezidu' post -s 'From vi' --edit\n");
    std::filesystem::permissions(script, std::filesystem::perms::owner_all);
    TmuxSession session(folder.path(), "tmux-256color", "C.UTF-8", script.string());
    ASSERT_TRUE(session.waitFor("bulletin.txt")) << session.dump();
    session.send("iThe board is back.<Esc>:wq<Enter>");
    ASSERT_TRUE(session.waitForExit()) << session.dump();
    EXPECT_EQ(session.exitStatus(), 0) << session.errors();
    EXPECT_EQ(session.errors(), "");
    EXPECT_EQ(session.sttyAfter(), session.sttyBefore());
    auto plain = readFile(folder.path() / "NEWS.TXT");
    EXPECT_NE(plain.find("Subject : From vi\r\n"), std::string::npos) << plain;
    EXPECT_NE(plain.find("\r\n\r\nThe board is back. \r\n\r\nPosted with Dezidu\r\n"), std::string::npos) << plain;
    // The private folder the text was written in is gone with it.
    for (const auto& entry : std::filesystem::directory_iterator(folder.path()))
        EXPECT_EQ(entry.path().filename().string().rfind("dezidu-edit", 0), std::string::npos) << entry.path();
}

}  // namespace
}  // namespace dezidu::testing
