// A stream that cannot seek, kept in a nameless temporary file as it comes: what has come is
// handed on at once, before the stream ends; every byte reads again from any offset; and however
// much comes, only a piece of it is held in memory.
#include "platform/files/spooled_bytes.hpp"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <thread>

#include "support/heap_use.hpp"
#include "support/test_machine.hpp"

namespace dezidu::testing {
namespace {

// Reads the pipe's end as standard input is read: what has come, at most `count`.
SpooledBytes::More pipeStream(int fd) {
    return [fd](char* buffer, std::size_t count) -> std::size_t {
        auto n = ::read(fd, buffer, count);
        return n > 0 ? static_cast<std::size_t>(n) : 0;
    };
}

std::string pattern(std::size_t at, std::size_t count) {
    std::string bytes(count, 0);
    for (std::size_t i = 0; i < count; ++i) bytes[i] = static_cast<char>('a' + (at + i) % 23);
    return bytes;
}

TEST(SpooledBytes, WhatHasComeIsReadAtOnceAndAgainFromAnyOffsetInTheSameMemory) {
    TemporaryFolder folder;
    ::setenv("TMPDIR", folder.path().c_str(), 1);
    int pipe[2];
    ASSERT_EQ(::pipe(pipe), 0);
    const std::string first = "The first screen of the news.\r\n";
    ASSERT_EQ(::write(pipe[1], first.data(), first.size()), static_cast<ssize_t>(first.size()));
    const std::size_t total = 24u << 20;
    std::vector<char> buffer(100000);
    std::size_t before = heapInUse();
    resetHeapPeak();
    {
        SpooledBytes spool(pipeStream(pipe[0]), "the pipe");
        // The writer has not closed its end: what came is there at once.
        ASSERT_EQ(spool.read(buffer.data(), buffer.size()), first.size());
        EXPECT_EQ(std::string(buffer.data(), first.size()), first);
        // The file has no name.
        EXPECT_TRUE(std::filesystem::is_empty(folder.path()));

        std::thread writer([&] {
            for (std::size_t at = first.size(); at < total;) {
                auto piece = pattern(at, std::min<std::size_t>(1 << 16, total - at));
                ASSERT_EQ(::write(pipe[1], piece.data(), piece.size()), static_cast<ssize_t>(piece.size()));
                at += piece.size();
            }
            ::close(pipe[1]);
        });
        std::size_t at = first.size();
        while (std::size_t n = spool.read(buffer.data(), buffer.size())) {
            if (at % (1u << 20) < buffer.size()) EXPECT_EQ(std::string(buffer.data(), n), pattern(at, n)) << at;
            at += n;
        }
        writer.join();
        EXPECT_EQ(at, total);
        EXPECT_EQ(spool.spooled(), total);
        // Any offset again, the first bytes too.
        for (std::size_t offset : {std::size_t{0}, std::size_t{7}, total / 2, total - 10}) {
            spool.seek(static_cast<std::int64_t>(offset));
            std::size_t n = spool.read(buffer.data(), 10);
            ASSERT_EQ(n, std::min<std::size_t>(10, total - offset));
            EXPECT_EQ(std::string(buffer.data(), n), offset == 0 ? first.substr(0, 10) : offset == 7 ? first.substr(7, 10) : pattern(offset, n));
        }
        spool.seek(static_cast<std::int64_t>(total));
        EXPECT_EQ(spool.read(buffer.data(), 10), 0u);
    }
    EXPECT_LT(heapPeak() - before, 1u << 20);
    EXPECT_TRUE(std::filesystem::is_empty(folder.path()));
    ::close(pipe[0]);
    ::unsetenv("TMPDIR");
}

}  // namespace
}  // namespace dezidu::testing
