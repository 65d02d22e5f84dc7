// The door as a caller meets it: the built program started by a "board" on a pseudo-terminal or a
// socket, its keys sent as bytes, and the bytes that come back compared with the blocks of the
// bulletins in the news files; the marks kept from call to call, through stops, hang-ups, idle
// callers and several nodes at once; and drop files that cannot be used, refused before a byte
// goes to the caller.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <future>
#include <thread>

#include "config/settings_file.hpp"
#include "door/caller_marks.hpp"
#include "door/caller_terminal.hpp"
#include "door/door_pages.hpp"
#include "door/drop_files.hpp"
#include "platform/files/file_system.hpp"
#include "platform/files/files.hpp"
#include "publish/published_news.hpp"
#include "publish/update/news_lock.hpp"

namespace dezidu::testing {
namespace {

using namespace std::chrono_literals;

// The news of a board, published through the real builders oldest first; each bulletin's block as
// the publication put it on top of each file.
struct Board {
    std::vector<std::string> plain, ansi;  // newest first

    void publish(const std::string& subject, int bodyLines, CalendarDate date, int settingsYear = 1996) {
        auto settings = settingsOfYear(settingsYear);
        std::vector<std::string> body;
        for (int i = 1; i <= bodyLines; ++i) body.push_back(subject + ", line " + std::to_string(i) + " \xB0\xB1\xB2 caf\x82");
        auto oldPlain = readFile("NEWS.TXT"), oldAnsi = readFile("NEWS.ANS");
        publishOne({settings, subject, body, date});
        auto newPlain = readFile("NEWS.TXT"), newAnsi = readFile("NEWS.ANS");
        plain.insert(plain.begin(), newPlain.substr(0, newPlain.size() - oldPlain.size()));
        ansi.insert(ansi.begin(), newAnsi.substr(0, newAnsi.size() - oldAnsi.size()));
        Files files(systemFileSystem());
        saveSettings(files, settings);
    }
};

Board boardWithHandWrittenNews() {
    writeFile("NEWS.TXT", kHandWrittenPlain);
    writeFile("NEWS.ANS", kHandWrittenAnsi);
    return {};
}

std::string joined(const std::vector<std::string>& blocks, std::size_t from = 0, std::size_t to = std::string::npos) {
    std::string text;
    for (std::size_t i = from; i < std::min(to, blocks.size()); ++i) text += blocks[i];
    return text;
}

std::string erasure(std::string_view prompt) { return "\r" + std::string(prompt.size(), ' ') + "\r"; }

// What a caller's screen got: the pages between the prompts, each prompt and its erasure taken out.
struct Received {
    std::vector<std::string> pages;
    std::string text;  // the pages joined
    int morePrompts = 0;
    bool closingPrompt = false;
};

Received received(std::string bytes) {
    Received r;
    for (;;) {
        auto more = bytes.find(kMorePrompt);
        auto closing = bytes.find(kClosingPrompt);
        auto at = std::min(more, closing);
        if (at == std::string::npos) break;
        auto prompt = at == more ? kMorePrompt : kClosingPrompt;
        r.pages.push_back(bytes.substr(0, at));
        r.text += r.pages.back();
        if (at == more) ++r.morePrompts;
        else r.closingPrompt = true;
        bytes.erase(0, at + prompt.size());
        auto erase = erasure(prompt);
        if (bytes.rfind(erase, 0) == 0) bytes.erase(0, erase.size());
    }
    r.pages.push_back(bytes);
    r.text += bytes;
    return r;
}

int linesIn(std::string_view page) { return static_cast<int>(std::count(page.begin(), page.end(), '\n')); }

void writeDropFile(const std::string& name, const std::string& bytes) { writeFile(name, bytes); }

void expectQuietEnd(CallerTerminal& door, std::chrono::milliseconds limit = 10s) {
    auto end = door.waitForExit(limit);
    EXPECT_TRUE(end.exited);
    EXPECT_EQ(end.status, 0);
    EXPECT_EQ(end.err, "");
}

// A whole call answered page after page with `key`, the closing prompt with a key too.
std::string wholeCall(const std::vector<std::string>& arguments, const std::string& key = " ",
                      CallerTerminal::Line line = CallerTerminal::Line::terminal) {
    CallerTerminal door(arguments, line);
    std::string bytes, part;
    while (door.receiveUntilOneOf({kMorePrompt, kClosingPrompt}, part) >= 0) {
        bytes += part;
        door.send(key);
    }
    bytes += part;
    bytes += door.receiveRest();
    expectQuietEnd(door);
    return bytes;
}

// A DOOR.SYS whose caller last called before every bulletin of the tests.
std::string longAgo(std::map<int, std::string> fields = {}, int lines = 52, const std::string& end = "\r\n") {
    fields.emplace(17, "01/01/90");
    return doorSys(fields, lines, end);
}

class DoorCallerTest : public ::testing::Test {
protected:
    TemporaryFolder folder;
};

TEST_F(DoorCallerTest, AnAnsiCallerSeesTheNewBulletinsPageByPageAndThenNothingNew) {
    auto board = boardWithHandWrittenNews();
    board.publish("Old news", 3, {1995, 2, 1}, 1994);
    board.publish("Modem", 30, {1995, 3, 20}, 1995);
    board.publish("Maintenance", 9, {1995, 4, 2}, 1996);
    board.publish("Files", 14, {1995, 5, 1}, 1997);
    writeDropFile("door.sys", doorSys({{17, "03/14/95"}, {21, "23"}}));

    auto bytes = wholeCall({"door", "door.sys"}, "\r");
    auto got = received(bytes);
    EXPECT_EQ(got.text, joined(board.ansi, 0, 3) + std::string(kColourReset));
    EXPECT_TRUE(got.closingPrompt);
    EXPECT_GE(got.morePrompts, 3);
    for (int i = 0; i < got.morePrompts; ++i) {
        EXPECT_LE(linesIn(got.pages[i]), 22) << "page " << i;
        EXPECT_GE(linesIn(got.pages[i]), 20) << "page " << i;
    }

    CallerTerminal again({"door", "door.sys"});
    EXPECT_EQ(again.receiveRest(), kNothingNew);
    expectQuietEnd(again);
}

TEST_F(DoorCallerTest, EachDropFileAsThePackagesWriteIt) {
    const struct {
        const char* what;
        std::string dropFile;
        bool ansi;
        std::size_t shown;  // the newest ones
        std::vector<std::string> extra;
    } cases[] = {
        {"52 lines, CR LF, MM/DD/YY, ANSI", doorSys({{17, "04/01/95"}}), true, 2, {}},
        {"52 lines, LF, MM-DD-YY, plain", doorSys({{17, "04-01-95"}, {20, "NG"}}, 52, "\n"), false, 2, {}},
        {"31 lines, CR LF, MM-DD-YYYY, 7-bit", doorSys({{17, "03-31-1995"}, {20, "7E"}}, 31), false, 3, {}},
        {"31 lines, LF, RIP", doorSys({{17, "01/01/80"}, {20, "RIP"}}, 31, "\n"), true, 4, {}},
        {"DOOR32.SYS local, ANSI, the newest three", door32Sys(0), true, 3, {}},
        {"DOOR32.SYS local, ASCII, LF, the newest one", door32Sys(0, 0, {{10, "0"}}, "\n"), false, 1, {"--newest", "1"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        TemporaryFolder node;
        auto board = boardWithHandWrittenNews();
        board.publish("One", 2, {1995, 3, 1}, 1994);
        board.publish("Two", 2, {1995, 4, 1}, 1995);
        board.publish("Three", 2, {1995, 4, 2}, 1996);
        board.publish("Four", 2, {1995, 4, 3}, 1997);
        writeDropFile("DROP.SYS", c.dropFile);
        std::vector<std::string> arguments = {"door", "DROP.SYS"};
        arguments.insert(arguments.end(), c.extra.begin(), c.extra.end());
        auto got = received(wholeCall(arguments));
        const auto& blocks = c.ansi ? board.ansi : board.plain;
        EXPECT_EQ(got.text, joined(blocks, 0, c.shown) + (c.ansi ? std::string(kColourReset) : ""));
        EXPECT_TRUE(got.closingPrompt);
    }
}

TEST_F(DoorCallerTest, ACallerOverTheSocketOfDoor32Sys) {
    auto board = boardWithHandWrittenNews();
    for (int i = 1; i <= 5; ++i) board.publish("Bulletin " + std::to_string(i), 12, {1995, 1, i});
    writeDropFile("door32.sys", door32Sys(2, kCallerSocket, {{10, "1"}}));

    CallerTerminal door({"door", "door32.sys"}, CallerTerminal::Line::socket);
    std::string bytes = door.receiveUntil(kMorePrompt);
    door.send("n");
    bytes += door.receiveUntil(kClosingPrompt);
    door.send("x");
    bytes += door.receiveRest();
    auto end = door.waitForExit();
    EXPECT_EQ(end.status, 0);
    EXPECT_EQ(end.err, "");
    EXPECT_EQ(door.standardOutput(), "");
    auto got = received(bytes);
    EXPECT_EQ(got.text, joined(board.ansi, 0, 3) + std::string(kColourReset));
    EXPECT_EQ(got.morePrompts, 1);  // N: the rest without stopping
}

// Q, S and Esc stop; what was not shown in full is shown at the next call, and only that.
TEST_F(DoorCallerTest, AStoppedCallerSeesTheRestNextTime) {
    for (std::string stop : {"q", "S", "\x1b"}) {
        SCOPED_TRACE(stop == "\x1b" ? "Esc" : stop);
        TemporaryFolder node;
        auto board = boardWithHandWrittenNews();
        board.publish("Third", 5, {1995, 1, 1});
        board.publish("Second", 25, {1995, 1, 2});
        board.publish("First", 10, {1995, 1, 3});
        writeDropFile("door.sys", longAgo({{20, "NG"}, {21, "24"}}));
        {
            CallerTerminal door({"door", "door.sys"});
            auto first = door.receiveUntil(kMorePrompt);
            door.send("\x1b[A");  // an arrow key is no answer
            door.send(" ");
            door.receiveUntil(erasure(kMorePrompt));
            door.receiveUntil(kMorePrompt);
            door.send(stop);
            auto rest = door.receiveRest();
            EXPECT_EQ(rest, erasure(kMorePrompt));
            expectQuietEnd(door);
        }
        auto next = received(wholeCall({"door", "door.sys"}, "n"));
        // The page breaks fell inside the second bulletin: the first was shown in full.
        EXPECT_EQ(next.text, joined(board.plain, 1));
        EXPECT_EQ(received(wholeCall({"door", "door.sys"})).text, std::string(kNothingNew));
    }
}

// Between two calls the sysop posts one bulletin and takes two out, one the caller had seen and
// one they had not: the next call shows the new one and the unseen one left, and nothing else.
TEST_F(DoorCallerTest, PostsRemovalsAndTrimsBetweenCallsLeaveTheMarkRight) {
    auto board = boardWithHandWrittenNews();
    for (int i = 1; i <= 5; ++i) board.publish("Bulletin " + std::to_string(i), 14, {1995, 1, i});
    writeDropFile("door.sys", longAgo({{20, "NG"}, {21, "24"}}));
    {
        CallerTerminal door({"door", "door.sys"});
        for (int page = 0; page < 2; ++page) {
            door.receiveUntil(kMorePrompt);
            door.send(page == 0 ? " " : "q");
        }
        door.receiveRest();
        expectQuietEnd(door);
    }
    // Seen whole: bulletins 5 and 4 (the newest two); not: 3, 2, 1.
    auto dezidu = [](const std::string& arguments) {
        return std::system((std::string(DEZIDU_BINARY_DIR "/dezidu ") + arguments + " > /dev/null").c_str());
    };
    ASSERT_EQ(dezidu("remove 1"), 0);              // bulletin 5, seen
    ASSERT_EQ(dezidu("trim --keep 3"), 0);         // bulletin 1, unseen
    writeFile("body.txt", "Posted today, between the calls.\n");
    ASSERT_EQ(dezidu("post -s Fresh body.txt"), 0);
    auto plainNow = readFile("NEWS.TXT");
    auto freshEnds = plainNow.find(board.plain[1]);  // on top of bulletin 4
    ASSERT_NE(freshEnds, std::string::npos);
    auto fresh = plainNow.substr(0, freshEnds);
    auto next = received(wholeCall({"door", "door.sys"}, "n")).text;
    EXPECT_EQ(next, fresh + board.plain[2] + board.plain[3]);
}

// The caller's line goes at each prompt of a call in turn (and by SIGHUP, and on a socket): the
// door ends at once and quietly, and the next call shows exactly what had not come through whole.
TEST_F(DoorCallerTest, AHangUpAtEveryPromptMarksWhatWasSent) {
    auto setUp = [] {
        auto board = boardWithHandWrittenNews();
        for (int i = 1; i <= 4; ++i) board.publish("Bulletin " + std::to_string(i), 6 + 7 * i, {1995, 1, i});
        writeDropFile("door.sys", longAgo({{21, "16"}}));
        return board;
    };
    int prompts = 0;
    {
        TemporaryFolder count;
        setUp();
        auto got = received(wholeCall({"door", "door.sys"}));
        prompts = got.morePrompts + 1;
    }
    ASSERT_GE(prompts, 5);
    enum class How { closed, sighup };
    for (How how : {How::closed, How::sighup}) {
        for (int at = 0; at < prompts; ++at) {
            SCOPED_TRACE((how == How::closed ? "line closed at prompt " : "SIGHUP at prompt ") + std::to_string(at + 1));
            TemporaryFolder node;
            auto board = setUp();
            std::string bytes;
            {
                CallerTerminal door({"door", "door.sys"});
                for (int i = 0; i < at; ++i) {
                    bytes += door.receiveUntil(kMorePrompt);
                    door.send(" ");
                }
                bytes += door.receiveUntil(at + 1 == prompts ? kClosingPrompt : kMorePrompt);
                if (how == How::closed) door.hangUp();
                else ::kill(door.pid(), SIGHUP);
                expectQuietEnd(door, 1s);
            }
            auto before = received(bytes).text;
            std::size_t whole = 0;
            while (whole < board.ansi.size() && before.size() >= joined(board.ansi, 0, whole + 1).size()) ++whole;
            ASSERT_EQ(before.substr(0, joined(board.ansi, 0, whole).size()), joined(board.ansi, 0, whole));
            auto next = received(wholeCall({"door", "door.sys"}, "n")).text;
            if (whole == board.ansi.size()) EXPECT_EQ(next, kNothingNew);
            else EXPECT_EQ(next, joined(board.ansi, whole) + std::string(kColourReset));
        }
    }
}

TEST_F(DoorCallerTest, AHangUpInTheMiddleOfAPage) {
    auto board = boardWithHandWrittenNews();
    board.publish("Oldest", 4, {1995, 1, 1});
    board.publish("A long one", 4000, {1995, 1, 2});
    board.publish("Newest", 4, {1995, 1, 3});
    writeDropFile("door.sys", longAgo({{21, "24"}}));
    for (auto line : {CallerTerminal::Line::terminal, CallerTerminal::Line::socket}) {
        SCOPED_TRACE(line == CallerTerminal::Line::terminal ? "terminal" : "socket");
        if (line == CallerTerminal::Line::socket) {
            std::filesystem::remove(kMarksFileName);
            writeDropFile("door.sys", door32Sys(2, kCallerSocket, {{10, "1"}}));
        }
        {
            CallerTerminal door({"door", "door.sys"}, line);
            auto first = door.receiveUntil(kMorePrompt);
            door.send("N");
            door.receiveUntil("A long one, line 100 ");  // well into the long one, which the line cannot take at once
            std::this_thread::sleep_for(100ms);
            door.hangUp();
            expectQuietEnd(door, 1s);
        }
        // The newest came through whole before the first prompt; the long one did not.
        auto next = received(wholeCall({"door", "door.sys"}, "n", line)).text;
        EXPECT_EQ(next, joined(board.ansi, 1) + std::string(kColourReset));
    }
}

TEST_F(DoorCallerTest, AnIdleCallerIsLetGoAtThePrompt) {
    auto board = boardWithHandWrittenNews();
    board.publish("Second", 30, {1995, 1, 2});
    board.publish("First", 3, {1995, 1, 3});
    writeDropFile("door.sys", longAgo({{20, "NG"}}));
    CallerTerminal door({"door", "door.sys", "--idle", "0.02"});  // 1.2 seconds
    door.receiveUntil(kMorePrompt);
    auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(door.receiveRest(5s), erasure(kMorePrompt));
    auto waited = std::chrono::steady_clock::now() - start;
    EXPECT_GE(waited, 1100ms);
    expectQuietEnd(door);
    EXPECT_EQ(received(wholeCall({"door", "door.sys"}, "n")).text, joined(board.plain, 1));
}

// A caller with three seconds left is let go at a prompt when they are up, however long the idle
// time; with none left the door shows nothing.
TEST_F(DoorCallerTest, TheDoorNeverRunsPastTheCallersTime) {
    auto board = boardWithHandWrittenNews();
    board.publish("Long", 40, {1995, 1, 2});
    writeDropFile("door.sys", longAgo({{18, "3"}, {19, "1"}}));
    CallerTerminal door({"door", "door.sys", "--idle", "10"});
    auto start = std::chrono::steady_clock::now();
    door.receiveUntil(kMorePrompt);
    EXPECT_EQ(door.receiveRest(15s), erasure(kMorePrompt) + std::string(kColourReset));
    auto waited = std::chrono::steady_clock::now() - start;
    EXPECT_GE(waited, 2900ms);
    EXPECT_LE(waited, 5s);
    expectQuietEnd(door);

    for (auto dropFile : {longAgo({{18, "0"}, {19, "1"}}), door32Sys(0, 0, {{9, "0"}})}) {
        writeDropFile("door.sys", dropFile);
        CallerTerminal none({"door", "door.sys"});
        EXPECT_EQ(none.receiveRest(), "");
        expectQuietEnd(none);
    }
}

// The door reads the news under the news folders' lock, shared: while a publication holds it the
// caller gets nothing yet, and the bulletins once it is let go; beside another reader it waits not.
TEST_F(DoorCallerTest, TheNewsIsReadWhileNoPublicationRuns) {
    auto board = boardWithHandWrittenNews();
    board.publish("News", 3, {1995, 1, 1});
    for (bool shared : {false, true}) {
        SCOPED_TRACE(shared ? "beside another reader" : "while a publication runs");
        std::filesystem::remove(kMarksFileName);
        writeDropFile("door.sys", longAgo({{20, "NG"}}));
        int held[2];
        ASSERT_EQ(::pipe(held), 0);
        pid_t holder = ::fork();
        if (holder == 0) {
            LockWaiting waiting;
            waiting.shared = shared;
            NewsLock lock(systemFileSystem(), {""}, waiting);
            if (::write(held[1], "h", 1) != 1) ::_exit(3);
            for (;;) ::pause();
        }
        char byte;
        ASSERT_EQ(::read(held[0], &byte, 1), 1);
        CallerTerminal door({"door", "door.sys"});
        std::string first;
        if (shared) {
            first = door.receiveUntil(kClosingPrompt);
        } else {
            EXPECT_EQ(door.receiveFor(1200ms), "") << "the door read while a publication held the news files";
        }
        ::kill(holder, SIGKILL);
        ::waitpid(holder, nullptr, 0);
        ::close(held[0]);
        ::close(held[1]);
        std::string rest;
        if (!shared) rest = door.receiveUntil(kClosingPrompt);
        door.send(" ");
        EXPECT_EQ(received(first + rest + door.receiveRest()).text, board.plain[0]);
        expectQuietEnd(door);
    }
}

// Four nodes at once: each caller sees only what is new to them, and every mark is kept.
TEST_F(DoorCallerTest, CallersOnSeveralNodesAtOnce) {
    auto board = boardWithHandWrittenNews();
    for (int i = 1; i <= 6; ++i) board.publish("Bulletin " + std::to_string(i), 8, {1995, 1, i});
    writeDropFile("node1.sys", doorSys({{10, "Ann"}, {17, "01/04/95"}}));       // saw up to the 4th
    writeDropFile("node2.sys", doorSys({{10, "Bob"}, {17, "01-01-1995"}}));     // saw only the first
    writeDropFile("node3.sys", doorSys({{10, ""}, {26, "33"}, {17, "01/06/95"}}));  // saw them all
    writeDropFile("node4.sys", door32Sys(0, 0, {{6, "Cy"}}));                   // the newest three
    struct Node {
        std::string dropFile;
        std::string expected;
    };
    std::vector<Node> nodes = {{"node1.sys", joined(board.ansi, 0, 2) + std::string(kColourReset)},
                               {"node2.sys", joined(board.ansi, 0, 5) + std::string(kColourReset)},
                               {"node3.sys", std::string(kNothingNew)},
                               {"node4.sys", joined(board.ansi, 0, 3) + std::string(kColourReset)}};
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE("round " + std::to_string(round + 1));
        std::vector<std::future<std::string>> calls;
        for (const auto& node : nodes)
            calls.push_back(std::async(std::launch::async, [&] { return received(wholeCall({"door", node.dropFile}, "n")).text; }));
        for (std::size_t i = 0; i < nodes.size(); ++i) EXPECT_EQ(calls[i].get(), nodes[i].expected) << nodes[i].dropFile;
        for (auto& node : nodes) node.expected = kNothingNew;
        // Between the rounds a bulletin of today comes, new to everyone.
        if (round == 0) {
            board.publish("Today", 3, localToday());
            for (auto& node : nodes) node.expected = board.ansi[0] + std::string(kColourReset);
        }
    }
}

// Drop files that cannot be used: one line on stderr naming the file and the line, status 1, and
// not a byte to the caller.
TEST_F(DoorCallerTest, AnUnusableDropFileIsRefusedBeforeTheCallerGetsAByte) {
    auto board = boardWithHandWrittenNews();
    board.publish("News", 3, {1995, 1, 1});
    std::string junk;
    for (int i = 0; i < 5000; ++i) junk += static_cast<char>((i * 7919 + 13) % 256);
    const struct {
        const char* what;
        std::string file;
        std::string place;
    } cases[] = {
        {"missing lines", doorSys({}, 25), "DROP.SYS:26:"},
        {"a huge line", doorSys({{10, std::string(100000, 'A')}}), "DROP.SYS:10:"},
        {"a huge file", doorSys() + std::string(1 << 20, '\n'), "DROP.SYS: it is longer"},
        {"binary junk", junk, "DROP.SYS:1:"},
        {"a name with control bytes", doorSys({{10, "Jane\x1b[2J\x07"}}), "DROP.SYS:10:"},
        {"a date of no form", doorSys({{17, "March 14"}}), "DROP.SYS:17:"},
        {"comm type 2 on a descriptor that is no socket", door32Sys(2, 0), "DROP.SYS:2:"},
        {"comm type 2 on a closed descriptor", door32Sys(2, 200), "DROP.SYS:2:"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        writeDropFile("DROP.SYS", c.file);
        CallerTerminal door({"door", "DROP.SYS"});
        EXPECT_EQ(door.receiveRest(), "");
        auto end = door.waitForExit();
        EXPECT_EQ(end.status, 1);
        EXPECT_EQ(std::count(end.err.begin(), end.err.end(), '\n'), 1) << end.err;
        EXPECT_EQ(end.err.rfind("dezidu: door: " + c.place, 0), 0u) << end.err;
        EXPECT_EQ(end.err.find('\x1b'), std::string::npos) << "a control byte reached the log";
    }
    EXPECT_FALSE(fileExists(kMarksFileName));
    CallerTerminal missing({"door", "NONE.SYS"});
    EXPECT_EQ(missing.receiveRest(), "");
    auto end = missing.waitForExit();
    EXPECT_EQ(end.status, 1);
    EXPECT_NE(end.err.find("NONE.SYS"), std::string::npos);
}

}  // namespace
}  // namespace dezidu::testing

namespace dezidu::testing {
namespace {

TEST_F(DoorCallerTest, ACommandLineThatMakesNoDoorIsAUsageError) {
    writeDropFile("door.sys", doorSys());
    const std::vector<std::string> cases[] = {
        {"door"}, {"door", ""}, {"door", "door.sys", "other.sys"}, {"door", "door.sys", "--idle", "0"},
        {"door", "door.sys", "--idle", "-1"}, {"door", "door.sys", "--idle", "soon"}, {"door", "door.sys", "--idle", "."},
        {"door", "door.sys", "--newest", "x"},
    };
    for (const auto& arguments : cases) {
        SCOPED_TRACE(::testing::PrintToString(arguments));
        CallerTerminal door(arguments);
        EXPECT_EQ(door.receiveRest(), "");
        auto end = door.waitForExit();
        EXPECT_EQ(end.status, 2);
        EXPECT_EQ(end.err.rfind("dezidu: door: ", 0), 0u) << end.err;
    }
}

}  // namespace
}  // namespace dezidu::testing
