// The whole job in a real terminal, as a sysop does it: the settings filled in on the form, a
// bulletin written with a word wrap, both news files published, then a second bulletin on top.
#include <set>

#include "platform/machine/calendar_date.hpp"
#include "system/terminal_fixture.hpp"
#include "support/settings_text.hpp"

namespace dezidu::testing {
namespace {

using PublishTerminal = TerminalTest;

const std::string kEqualsDashes = "=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=";

std::string colouredDivider() {
    std::string line;
    for (int i = 0; i < 39; ++i) line += "\x1b[1;31m=\x1b[1;33m-";
    return line + "\x1b[1;31m=";
}

bool onScreen(TmuxSession& session, std::string_view text) {
    for (const auto& row : session.screen())
        if (row.find(text) != std::string::npos) return true;
    return false;
}

// One bulletin of the news files as the settings below make it.
std::string asciiBulletin(const std::string& subject, const std::string& date, const std::string& bodyLines) {
    return kEqualsDashes + "\r\n\r\nSubject : " + subject + "\r\nDate    : " + date + "\r\n\r\n" + bodyLines +
           "\r\nPosted with Dezidu\r\n";
}
std::string ansiBulletin(const std::string& subject, const std::string& date, const std::string& bodyLines) {
    return colouredDivider() + "\r\n\r\n\x1b[1;37mSubject : \x1b[1;32m" + subject + "\r\n\x1b[1;37mDate    : \x1b[1;32m" +
           date + "\r\n\r\n\x1b[1;36m" + bodyLines + "\r\n\x1b[1;33mPosted with Dezidu\r\n";
}

class PublishTerminalJob : public TerminalTest {
protected:
    std::filesystem::path file(const char* name) const { return folder.path() / name; }

    // Starts the program and publishes one bulletin: subject, body keys, F2. Returns the dates
    // before and after, one of which the news files carry.
    std::pair<std::string, std::string> publish(const std::string& subject, const std::string& bodyKeys) {
        auto session = start();
        EXPECT_TRUE(reachMenu(*session)) << session->dump();
        session->send("<Down><Enter>");
        EXPECT_TRUE(session->waitFor("Subject:")) << session->dump();
        session->send(subject + "<Enter>");
        EXPECT_TRUE(session->waitFor("Commands: [F2] Save")) << session->dump();
        std::string before = formatDate(localToday());
        session->send(bodyKeys + "<F2>");
        EXPECT_TRUE(session->waitForExit()) << session->dump();
        std::string after = formatDate(localToday());
        EXPECT_EQ(session->exitStatus(), 0) << session->errors();
        // The closing lines can still be read in the terminal after the program has ended.
        EXPECT_TRUE(onScreen(*session, "Formatting ASCII News File ...")) << session->dump();
        EXPECT_TRUE(onScreen(*session, "Formatting ANSI News File ...")) << session->dump();
        EXPECT_TRUE(onScreen(*session, "Cleaning up ...")) << session->dump();
        EXPECT_TRUE(onScreen(*session, "Thanks for using Dezidu!")) << session->dump();
        EXPECT_EQ(session->sttyAfter(), session->sttyBefore());
        return {before, after};
    }
};

TEST_F(PublishTerminalJob, SettingsOnTheFormThenTwoBulletinsNewestFirst) {
    installScreenImages();  // nothing else is in the folder: no settings yet
    {
        auto session = start();
        ASSERT_TRUE(reachMenu(*session)) << session->dump();
        session->send("<Enter>");
        ASSERT_TRUE(session->waitFor("1]. Divider character #1 :")) << session->dump();
        const std::pair<const char*, const char*> answers[] = {
            {"1", "="}, {"2", "-"}, {"3", "12<Enter>"}, {"4", "14<Enter>"}, {"5", "11<Enter>"},
            {"6", "  news.txt <Enter>"}, {"7", "news.ans<Enter>"},
        };
        const char* prompts[] = {"Enter first divider character ]>", "Enter second divider character ]>",
                                 "Enter number of color", "Enter number of color", "Enter number of color",
                                 "Enter full path to ASCII news file ]>", "Enter full path to ANSI news file ]>"};
        for (int i = 0; i < 7; ++i) {
            session->send(answers[i].first);
            ASSERT_TRUE(session->waitFor(prompts[i])) << session->dump();
            session->send(answers[i].second);
            ASSERT_TRUE(session->waitUntil([&](const StyledScreen&) { return !onScreen(*session, prompts[i]); }))
                << session->dump();
        }
        // The paths keep the case they were typed in.
        ASSERT_TRUE(session->waitFor("7]. ANSI News File Path  : news.ans")) << session->dump();
        session->send("s");
        ASSERT_TRUE(session->waitUntil([](const StyledScreen& s) { return menuSelectionIs(s, 1); })) << session->dump();
        EXPECT_EQ(readFile(file("dezidu.cfg")), settingsBytes("news.txt", "news.ans"));
        session->send("<Esc>");
        ASSERT_TRUE(session->waitForExit()) << session->dump();
    }

    // Fourteen words fill text columns 0 to 69; "wrap" goes past the margin of 70 and moves to a
    // new line. The editor's empty text is one blank, which ends up after the last line's text.
    std::string words;
    for (int i = 0; i < 14; ++i) words += "word ";
    auto [before, after] = publish("Meeting, Friday", words + "wrap<Enter>See you there.");
    const std::string firstBody = words.substr(0, 69) + "\r\nwrap\r\nSee you there. \r\n";
    // The news files get the names as typed, which the board's software looks for.
    std::set<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder.path())) names.insert(entry.path().filename().string());
    EXPECT_EQ(names, (std::set<std::string>{"data1.dat", "data2.dat", "dezidu.cfg", "news.ans", "news.txt"}));
    auto ascii = readFile(file("news.txt"));
    auto ansi = readFile(file("news.ans"));
    std::string date = ascii == asciiBulletin("Meeting", after, firstBody) + "\r\n" ? after : before;
    EXPECT_EQ(ascii, asciiBulletin("Meeting", date, firstBody) + "\r\n");
    EXPECT_EQ(ansi, ansiBulletin("Meeting", date, firstBody) + "\r\n");
    for (const char* workFile : {"dezidu.tmp", "DEZIDU.TMP", "dezidu.asc", "dezidu.ans"})
        EXPECT_FALSE(fileExists(file(workFile))) << workFile;

    auto [before2, after2] = publish("\"Second, and newer\"", "Newer news.");
    auto ascii2 = readFile(file("news.txt"));
    std::string date2 = ascii2.rfind(asciiBulletin("Second, and newer", after2, "Newer news. \r\n"), 0) == 0 ? after2 : before2;
    EXPECT_EQ(ascii2, asciiBulletin("Second, and newer", date2, "Newer news. \r\n") + ascii);
    EXPECT_EQ(readFile(file("news.ans")), ansiBulletin("Second, and newer", date2, "Newer news. \r\n") + ansi);
}

TEST_F(PublishTerminalJob, EscInTheEditorShowsTheStartupScreenAgainAndChangesNoFile) {
    installScreenImages();
    writeSettings();
    writeFile(file("NEWS.TXT"), "Old news\r\n");
    writeFile(file("NEWS.ANS"), "\x1b[0;32mOld news\r\n");
    auto session = start();
    ASSERT_TRUE(reachMenu(*session)) << session->dump();
    session->send("<Down><Enter>");
    ASSERT_TRUE(session->waitFor("Subject:")) << session->dump();
    session->send("Dropped<Enter>");
    ASSERT_TRUE(session->waitFor("Commands: [F2] Save")) << session->dump();
    session->send("Not to be published<Esc>");
    ASSERT_TRUE(session->waitFor("Press any key to continue")) << session->dump();
    EXPECT_EQ(session->exitStatus(), -1) << "the program goes on";
    EXPECT_EQ(readFile(file("NEWS.TXT")), "Old news\r\n");
    EXPECT_EQ(readFile(file("NEWS.ANS")), "\x1b[0;32mOld news\r\n");
    EXPECT_EQ(readFile(file("dezidu.cfg")), settingsBytes());
    EXPECT_FALSE(fileExists(file("DEZIDU.TMP")));
    // A key, and the menu comes again.
    session->send(" ");
    ASSERT_TRUE(session->waitUntil([](const StyledScreen& s) { return menuSelectionIs(s, 1); })) << session->dump();
    session->send("<Esc>");
    ASSERT_TRUE(session->waitForExit()) << session->dump();
    EXPECT_EQ(session->exitStatus(), 0);
}

}  // namespace
}  // namespace dezidu::testing
