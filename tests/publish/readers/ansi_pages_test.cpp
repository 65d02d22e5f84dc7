// A news file shown a screen at a time: any rows drawn again from the states kept are the rows
// of the whole picture, the first screen needs only the start of the file, and a page anywhere
// needs only the bytes since the state before it.
#include "publish/readers/ansi_pages.hpp"

#include <gtest/gtest.h>

#include <fstream>

#include "platform/files/file_reader.hpp"
#include "platform/files/file_system.hpp"
#include "support/test_machine.hpp"

namespace dezidu {
namespace {

std::vector<Cell> cellsOf(const std::vector<AnsiCells>& rows) {
    std::vector<Cell> cells;
    for (const auto& row : rows) cells.insert(cells.end(), row.begin(), row.end());
    return cells;
}

// Lines in turning colours, with moves that draw over rows above and erases, so that the
// interpreter's state matters at every place.
std::string busyArt(int lines) {
    std::string art;
    for (int line = 1; line <= lines; ++line) {
        art += "\x1b[0;3" + std::to_string(line % 8) + "mline " + std::to_string(line) + "\r\n";
        if (line % 97 == 0) art += "\x1b[5A\x1b[44mover\x1b[K\x1b[5B\r";
        if (line % 1001 == 0) art += "\x1b[2J\x1b[1;5;33m";
    }
    return art;
}

TEST(AnsiPages, RowsAnywhereAreThoseOfTheWholePicture) {
    std::string art = busyArt(30000);  // about 12 times the first spacing of the states
    auto picture = drawAnsi(art);
    AnsiPages pages(std::make_unique<MemoryBytes>(art), {});
    EXPECT_EQ(pages.rowCount(), picture.rows);
    for (std::int64_t top : {std::int64_t{0}, std::int64_t{1}, std::int64_t{4999}, std::int64_t{12345},
                             std::int64_t{picture.rows - 24}, std::int64_t{picture.rows - 3}}) {
        SCOPED_TRACE(top);
        auto rows = pages.rows(top, 24);
        auto count = std::min<std::int64_t>(24, picture.rows - top);
        ASSERT_EQ(static_cast<std::int64_t>(rows.size()), count);
        auto from = picture.cells.begin() + top * kAnsiColumns;
        EXPECT_EQ(cellsOf(rows), std::vector<Cell>(from, from + count * kAnsiColumns));
    }
}

class AnsiPagesOnDisk : public testing::MachineTest {};

TEST_F(AnsiPagesOnDisk, TheFirstScreenOfALargeFileNeedsOnlyItsStart) {
    {
        std::ofstream out("large.ans", std::ios::binary);
        std::string block;
        for (int line = 0; line < 1000; ++line) block += "\x1b[1;36mThe same line again, and again.\r\n";
        for (int i = 0; i < 1000; ++i) out << block;  // 1,000,000 rows, 37 MB
    }
    auto pages = AnsiPages(std::make_unique<FileReader>(systemFileSystem(), "large.ans"), {});
    auto first = pages.rows(0, 24);
    ASSERT_EQ(first.size(), 24u);
    EXPECT_EQ(first[0][0], (Cell{'T', 0x0B}));
    // Its 24 rows and the screen below them that finishes them: some 1,800 bytes, read in the
    // first small pieces (twice: to find the rows, then to draw them), not whole read pieces.
    EXPECT_LE(pages.bytesRead(), 16u * 1024) << "the first screen read on into the file";
    EXPECT_FALSE(pages.complete());

    EXPECT_EQ(pages.rowCount(), 1000000);
    // Once the file is read through, a page anywhere reads only from the state before it.
    for (std::int64_t top : {std::int64_t{999976}, std::int64_t{500000}, std::int64_t{3}}) {
        SCOPED_TRACE(top);
        auto before = pages.bytesRead();
        auto rows = pages.rows(top, 24);
        ASSERT_EQ(rows.size(), 24u);
        EXPECT_EQ(rows[23][4], (Cell{'s', 0x0B}));
        EXPECT_LT(pages.bytesRead() - before, 37'000'000u / 64);
    }
}

}  // namespace
}  // namespace dezidu
