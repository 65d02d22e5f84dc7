// The built program beside another: a second run in the same folder is refused at its start, and
// a publication whose news files another publication holds says so on the screen and waits.
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <filesystem>

#include "system/terminal_fixture.hpp"
#include "support/settings_text.hpp"

namespace dezidu::testing {
namespace {

using ConcurrencyTerminal = TerminalTest;

bool onScreen(TmuxSession& session, std::string_view text) {
    for (const auto& row : session.screen())
        if (row.find(text) != std::string::npos) return true;
    return false;
}

TEST_F(ConcurrencyTerminal, ASecondRunInTheFolderIsRefusedAtItsStart) {
    installScreenImages();
    writeSettings();
    auto first = start();
    ASSERT_TRUE(reachMenu(*first)) << first->dump();
    pid_t firstPid = first->programPid();

    auto second = start();
    ASSERT_TRUE(second->waitForExit()) << second->dump();
    EXPECT_EQ(second->exitStatus(), 1);
    EXPECT_EQ(second->errors(), "dezidu: Dezidu is already running in this folder (process " + std::to_string(firstPid) + ")\n");
    EXPECT_EQ(second->sttyAfter(), second->sttyBefore());

    // The first goes on as if nothing had happened, and once it has ended the folder is free.
    first->send("<Esc>");
    ASSERT_TRUE(first->waitForExit()) << first->dump();
    EXPECT_EQ(first->exitStatus(), 0) << first->errors();
    auto third = start();
    EXPECT_TRUE(reachMenu(*third)) << third->dump();
    third->send("<Esc>");
    EXPECT_TRUE(third->waitForExit());
    EXPECT_EQ(third->errors(), "");
}

TEST_F(ConcurrencyTerminal, APublicationWaitsWhileAnotherHoldsTheNewsFiles) {
    installScreenImages();
    std::filesystem::create_directory(folder.path() / "news");
    writeFile(folder.path() / "dezidu.cfg", settingsBytes("NEWS\\NEWS.TXT", "NEWS\\NEWS.ANS"));
    writeFile(folder.path() / "news/news.txt", "Old news\r\n");
    // Another publication of those files, as the program takes it: the lock of their folder.
    int held = ::open((folder.path() / "news").c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    ASSERT_GE(held, 0);
    ASSERT_EQ(flock(held, LOCK_EX), 0);

    auto session = start();
    ASSERT_TRUE(reachMenu(*session)) << session->dump();
    session->send("<Down><Enter>");
    ASSERT_TRUE(session->waitFor("Subject:")) << session->dump();
    session->send("Waited<Enter>");
    ASSERT_TRUE(session->waitFor("Commands: [F2] Save")) << session->dump();
    session->send("Hello<F2>");
    ASSERT_TRUE(session->waitFor("Waiting for another publication of those news files ...")) << session->dump();
    EXPECT_FALSE(onScreen(*session, "Thanks for using Dezidu!"));
    EXPECT_EQ(readFile(folder.path() / "news/news.txt"), "Old news\r\n");

    ::close(held);
    ASSERT_TRUE(session->waitForExit()) << session->dump();
    EXPECT_EQ(session->exitStatus(), 0) << session->errors();
    EXPECT_TRUE(onScreen(*session, "Thanks for using Dezidu!")) << session->dump();
    EXPECT_NE(readFile(folder.path() / "news/news.txt").find("Subject : Waited\r\n"), std::string::npos);
    EXPECT_NE(readFile(folder.path() / "news/NEWS.ANS").find("Waited\r\n"), std::string::npos);
}

}  // namespace
}  // namespace dezidu::testing
