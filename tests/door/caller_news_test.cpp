// A news file as a caller gets it, read as a stream: large news, and a bulletin with a line far
// longer than any piece read, are read and shown to the caller byte for byte in the same few
// pieces of memory whatever their size.
#include "door/caller_news.hpp"

#include <gtest/gtest.h>
#include <sys/socket.h>
#include <unistd.h>

#include <thread>

#include "door/door_pages.hpp"
#include "platform/files/file_reader.hpp"
#include "platform/files/file_system.hpp"
#include "platform/files/files.hpp"
#include "platform/machine/caller_line.hpp"
#include "publish/news_formats.hpp"
#include "publish/published_news.hpp"
#include "publish/readers/bulletin_index.hpp"
#include "support/heap_use.hpp"

namespace dezidu::testing {
namespace {

// The ANSI news file: a bulletin whose one body line is `longLine` bytes, then `copies` of an
// ordinary bulletin, then news written by hand. Gives the blocks in the order of the file.
std::vector<std::string> writeNews(std::size_t longLine, std::size_t copies, Settings& settings) {
    publishOne({settingsOfYear(1996), "Ordinary", {"A line of news \xB0\xB1\xB2.", "Another one."}, {1996, 1, 2}});
    auto ordinary = readFile("NEWS.ANS");
    auto index = indexBulletins(ordinary);
    auto block = ordinary.substr(index.bulletins[0].offset, index.bulletins[0].length);
    std::filesystem::remove("NEWS.ANS");
    std::filesystem::remove("NEWS.TXT");
    publishOne({settingsOfYear(1996), "Long", {std::string(longLine, 'x') + " end"}, {1996, 1, 3}});
    auto withLong = readFile("NEWS.ANS");
    auto first = indexBulletins(withLong).bulletins.at(0);
    std::vector<std::string> blocks = {withLong.substr(first.offset, first.length)};
    std::string news = blocks[0];
    for (std::size_t i = 0; i < copies; ++i) news += block;
    blocks.insert(blocks.end(), copies, block);
    writeFile("NEWS.ANS", news + "Old news written by hand.\r\n");
    settings = settingsOfYear(1996);
    return blocks;
}

TEST(CallerNews, LargeNewsIsReadAndShownInTheSameMemory) {
    TemporaryFolder folder;
    Settings settings;
    const std::size_t copies = 40000;  // some 16 MiB
    auto blocks = writeNews(3u << 20, copies, settings);
    Files files(systemFileSystem());

    std::string start;  // the first bytes the caller gets, and those around the prompt
    start.reserve(5u << 20);
    std::size_t before = heapInUse();
    resetHeapPeak();
    CallerNews news(files, newsFormat(NewsFormatId::ansi), settings);
    int sockets[2];
    ASSERT_EQ(::socketpair(AF_UNIX, SOCK_STREAM, 0, sockets), 0);
    std::size_t expected = 0;
    for (const auto& b : blocks) expected += b.size();
    // The caller answers the first More prompt with N (the rest without stopping) and takes
    // every byte.
    ASSERT_EQ(::write(sockets[1], "N", 1), 1);
    std::size_t received = 0;
    std::thread caller([&] {
        char piece[65536];
        for (;;) {
            auto n = ::read(sockets[1], piece, sizeof piece);
            if (n <= 0) break;
            if (start.size() < (4u << 20)) start.append(piece, static_cast<std::size_t>(n));
            received += static_cast<std::size_t>(n);
        }
    });
    std::size_t shown = 0, whole = 0;
    bool going = true;
    {
        CallerLine line(sockets[0], sockets[0]);
        DoorPaging paging;
        paging.ansi = true;
        paging.closingPrompt = false;
        DoorShowing showing(line, paging);
        news.forEachBulletin([&](const CallerBulletin& b) {
            EXPECT_EQ(b.length, blocks[shown].size()) << shown;
            ++shown;
            going = showing.show(*news.block(b)) && going;
            return true;
        });
        showing.finish();
        whole = showing.whole();
    }
    std::size_t peak = heapPeak() - before;
    ::shutdown(sockets[0], SHUT_RDWR);
    caller.join();
    ::close(sockets[0]);
    ::close(sockets[1]);

    EXPECT_TRUE(going);
    EXPECT_EQ(shown, copies + 1);
    EXPECT_EQ(whole, copies + 1);
    // Every block as the file holds it, the long line whole, with the one prompt and the reset.
    std::string prompt = std::string(kMorePrompt) + "\r" + std::string(kMorePrompt.size(), ' ') + "\r";
    EXPECT_EQ(received, expected + prompt.size() + kColourReset.size());
    auto at = start.find(prompt);
    ASSERT_NE(at, std::string::npos);
    EXPECT_EQ(start.substr(0, at), blocks[0].substr(0, at));
    EXPECT_EQ(start.substr(at + prompt.size(), 1000), blocks[0].substr(at, 1000));
    // A few pieces, however large the file and its lines.
    EXPECT_LT(peak, 2u << 20);
}

}  // namespace
}  // namespace dezidu::testing
