// What the sysop types reaches the program as typed, in a real terminal: the characters of CP437
// go into the bulletin, what CP437 has not is refused with the bell at every prompt, a bad byte
// costs only itself, and an Esc that the link splits from the rest of its key is no Esc.
#include <thread>

#include "system/terminal_fixture.hpp"

namespace dezidu::testing {
namespace {

class InputTerminal : public TerminalTest {
protected:
    std::filesystem::path file(const char* name) const { return folder.path() / name; }

    void SetUp() override {
        TerminalTest::SetUp();
        installScreenImages();
        writeSettings();  // the news files are NEWS.TXT and NEWS.ANS in the folder
    }

    bool reachSubject(TmuxSession& session) {
        if (!reachMenu(session)) return false;
        session.send("<Down><Enter>");
        return session.waitFor("Subject:");
    }

    bool reachEditor(TmuxSession& session, std::string_view subject = "News") {
        if (!reachSubject(session)) return false;
        session.send(std::string(subject) + "<Enter>");
        return session.waitFor("(Ins)(Norm)(Pad)(Edit)");
    }

    int bellsOnce(TmuxSession& session, int expected) {
        auto deadline = std::chrono::steady_clock::now() + 5s;
        while (session.bells() < expected && std::chrono::steady_clock::now() < deadline) std::this_thread::sleep_for(20ms);
        std::this_thread::sleep_for(100ms);
        return session.bells();
    }

    // The body lines of the plain news file: between the header's empty line and the footer.
    std::string publishedBody() {
        auto news = readFile(file("NEWS.TXT"));
        auto start = news.find("\r\n\r\n", news.find("Date    :"));
        auto end = news.find("\r\n\r\nPosted with Dezidu");
        if (start == std::string::npos || end == std::string::npos) return "(no bulletin) " + news;
        return news.substr(start + 4, end - start - 4 + 2);
    }
};

TEST_F(InputTerminal, CharactersOfCp437AreTypedIntoTheBulletinAndReachThePlainNewsFile) {
    auto session = start();
    ASSERT_TRUE(reachEditor(*session, "Gr\x81\xE1" "e"));  // "Grüße", written here in CP437
    session->send("Gr\x81\xE1" "e \x82 \xAB \xB0<Enter>\x84rger<F2>");  // "Grüße é ½ ░", "ärger"
    ASSERT_TRUE(session->waitForExit()) << session->dump();
    EXPECT_EQ(session->exitStatus(), 0) << session->errors();
    EXPECT_EQ(publishedBody(), "Gr\x81\xE1" "e \x82 \xAB \xB0\r\n\x84rger \r\n");
    EXPECT_NE(readFile(file("NEWS.TXT")).find("Subject : Gr\x81\xE1" "e\r\n"), std::string::npos);
}

TEST_F(InputTerminal, ACharacterWithoutACp437ByteIsRefusedWithTheBellAtEveryPrompt) {
    const std::string euro = "\xE2\x82\xAC", smile = "\xF0\x9F\x98\x80";
    auto session = start();
    ASSERT_TRUE(reachSubject(*session)) << session->dump();
    int bells = session->bells();
    session->sendBytes("A" + euro + "B");
    ASSERT_TRUE(session->waitFor("Subject: AB")) << session->dump();
    EXPECT_EQ(bellsOnce(*session, bells + 1), bells + 1);
    session->send("<Enter>");
    ASSERT_TRUE(session->waitFor("(Ins)(Norm)(Pad)(Edit)")) << session->dump();

    bells = session->bells();
    session->sendBytes("1" + euro + "2" + smile + "3");
    ASSERT_TRUE(session->waitFor("123")) << session->dump();
    EXPECT_EQ(bellsOnce(*session, bells + 2), bells + 2);
    session->send("<F2>");
    ASSERT_TRUE(session->waitForExit()) << session->dump();
    EXPECT_EQ(publishedBody(), "123 \r\n");
}

TEST_F(InputTerminal, ABadByteCostsOnlyItselfAndTheKeysAfterItArriveAtOnce) {
    const struct {
        const char* locale;
        const char* bytes;
    } cases[] = {{"C.UTF-8", "\xFF"}, {"C.UTF-8", "\xC0\xAF"}, {"C", "\xE9"}, {"C", "\xFF"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.locale) + " " + ::testing::PrintToString(std::string(c.bytes)));
        writeFile(file("NEWS.TXT"), "");
        auto session = start("tmux-256color", c.locale);
        ASSERT_TRUE(reachSubject(*session)) << session->dump();
        // Enter right behind the bad byte is not eaten: the editor opens.
        session->sendBytes(std::string(c.bytes) + "Hi\r");
        ASSERT_TRUE(session->waitFor("(Ins)(Norm)(Pad)(Edit)")) << session->dump();
        session->sendBytes(std::string(c.bytes) + "there");
        ASSERT_TRUE(session->waitFor("there")) << session->dump();
        session->send("<F2>");
        ASSERT_TRUE(session->waitForExit()) << session->dump();
        EXPECT_EQ(session->exitStatus(), 0) << session->errors();
        EXPECT_NE(readFile(file("NEWS.TXT")).find("Subject : Hi\r\n"), std::string::npos);
        EXPECT_EQ(publishedBody(), "there \r\n");
    }
}

// Over a slow link: Esc, and the rest of the Up key 60 ms later. The cursor goes up; the bulletin
// is not abandoned.
TEST_F(InputTerminal, AnEscSplitFromTheRestOfItsKeyMovesTheCursor) {
    auto session = start();
    ASSERT_TRUE(reachEditor(*session)) << session->dump();
    session->send("first<Enter>second");
    ASSERT_TRUE(session->waitFor("second")) << session->dump();
    ASSERT_EQ(session->cursor(), std::make_pair(4, 8));
    session->sendBytes("\x1b");
    std::this_thread::sleep_for(60ms);
    session->sendBytes("[A");
    ASSERT_TRUE(session->waitUntil([&](const StyledScreen&) { return session->cursor() == std::make_pair(3, 7); }))
        << session->dump();
    session->send("!<F2>");
    ASSERT_TRUE(session->waitForExit()) << session->dump();
    EXPECT_EQ(publishedBody(), "first!\r\nsecond \r\n");
}

// While the terminal is too small to show the editor, Esc is not acted on unseen.
TEST_F(InputTerminal, KeysWhileTheEditorCannotBeSeenRingTheBellAndAreDropped) {
    auto session = start();
    ASSERT_TRUE(reachEditor(*session)) << session->dump();
    session->send("kept");
    ASSERT_TRUE(session->waitFor("kept")) << session->dump();
    session->resize(60, 20);
    ASSERT_TRUE(session->waitFor("Dezidu needs a terminal")) << session->dump();
    int bells = session->bells();
    session->send("<Esc>");
    EXPECT_EQ(bellsOnce(*session, bells + 1), bells + 1);
    session->send("x<F2>");
    EXPECT_EQ(bellsOnce(*session, bells + 3), bells + 3);
    session->resize(80, 25);
    ASSERT_TRUE(session->waitFor("kept")) << session->dump();
    EXPECT_EQ(session->exitStatus(), -1);
    session->send("<F2>");
    ASSERT_TRUE(session->waitForExit()) << session->dump();
    EXPECT_EQ(publishedBody(), "kept \r\n");
}

}  // namespace
}  // namespace dezidu::testing
