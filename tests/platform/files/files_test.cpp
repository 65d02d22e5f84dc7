// Numbered files on real files in the test's folder: modes, line and field reading, errors.
#include "platform/files/files.hpp"

#include <sys/stat.h>

#include <filesystem>
#include <functional>
#include <string>

#include "platform/base/platform_error.hpp"
#include "support/test_machine.hpp"

namespace dezidu::testing {
namespace {

// Tests of the numbered files, which share one table of numbers through machine.files. GoogleTest
// builds the fixture anew for each test, so the tests can count on 1 being the first free number.
// Failures are compared by the error number that errorNumberOf gets from the action it runs.
class FilesTest : public MachineTest {
protected:
    Files& files = machine.files;

    // Every line of `bytes`, read as the program reads a text file.
    std::vector<std::string> linesOf(std::string_view bytes) {
        // Written as raw bytes, so the line ends under test reach the disk exactly as the caller
        // spelled them.
        writeFile("lines.txt", bytes);
        int number = files.open("lines.txt", FileMode::input);
        std::vector<std::string> lines;
        while (!files.atEnd(number)) lines.push_back(files.readLine(number));
        // Checks on each use that reading beyond the last line fails and does not give an empty
        // line.
        EXPECT_EQ(errorNumberOf([&] { files.readLine(number); }), 62);
        files.close(number);
        return lines;
    }

    // Reads exactly `count` fields and does not ask atEnd(), so whatever follows the last of them
    // goes unnoticed here. Too few fields in the file would make readField fail with an error;
    // ReadFieldAtTheEndIsError62 covers that end.
    std::vector<std::string> fieldsOf(std::string_view bytes, int count) {
        writeFile("fields.cfg", bytes);
        int number = files.open("fields.cfg", FileMode::input);
        std::vector<std::string> fields;
        for (int i = 0; i < count; ++i) fields.push_back(files.readField(number));
        files.close(number);
        return fields;
    }
};

using Lines = std::vector<std::string>;

TEST_F(FilesTest, EachOpenTakesTheLowestFreeNumber) {
    writeFile("a", "");
    // freeFile() tells the next number without reserving it, so the open that follows gets the
    // same 1.
    EXPECT_EQ(files.freeFile(), 1);
    EXPECT_EQ(files.open("a", FileMode::input), 1);
    EXPECT_EQ(files.open("b", FileMode::output), 2);
    EXPECT_EQ(files.open("c", FileMode::append), 3);
    files.close(2);
    EXPECT_EQ(files.freeFile(), 2);
    // Number 2 has been given back and is taken again before 4, although 3 is still in use.
    EXPECT_EQ(files.open("d", FileMode::binary), 2);
    EXPECT_EQ(files.open("e", FileMode::replace), 4);
    files.close(1);
    files.close(3);
    EXPECT_EQ(files.open("a", FileMode::input), 1);
    // A number chosen by the caller is left out when later opens look for a free one. With 1, 2, 4
    // and 7 taken, the next opens get 3, 5 and 6, and then 8.
    files.open("f", FileMode::output, 7);
    EXPECT_EQ(files.open("g", FileMode::output), 3);
    EXPECT_EQ(files.open("h", FileMode::output), 5);
    EXPECT_EQ(files.open("i", FileMode::output), 6);
    EXPECT_EQ(files.open("j", FileMode::output), 8);
}

TEST_F(FilesTest, WhenNoNumberIsLeftOpeningIsError67) {
    int last = 0;
    // Stays 0 as long as the opens succeed, which keeps the loop going. The 300 rounds are more
    // than the 255 numbers there are, so the loop cannot end without an error for lack of tries.
    int number = 0;
    // Either every number is taken or the system runs out of descriptors first: 67 either way.
    for (int i = 1; i <= 300 && number == 0; ++i)
        number = errorNumberOf([&] { last = files.open(std::string("f").append(std::to_string(i)), FileMode::output); });
    EXPECT_EQ(number, 67);
    // When an open fails, the assignment to `last` does not happen, so it still holds the number
    // of the last file that was opened.
    EXPECT_LE(last, 255);
    // Gives back all the numbers and descriptors at once, so that none are held when the rest of
    // the test is torn down.
    files.abandonAll();
}

TEST_F(FilesTest, InputOfAMissingFileIsError53AndCreatesNothing) {
    EXPECT_EQ(errorNumberOf([&] { files.open("missing.txt", FileMode::input); }), 53);
    EXPECT_FALSE(fileExists("missing.txt"));
    // A failed open must leave no number taken, or each failure would use up one of the 255.
    EXPECT_EQ(files.freeFile(), 1);
}

TEST_F(FilesTest, OutputCreatesOrTruncates) {
    int number = files.open("new.txt", FileMode::output);
    files.writeLine(number, "one");
    files.close(number);
    // writeLine ends the line with CR LF, whatever the host's own line end is.
    EXPECT_EQ(readFile("new.txt"), "one\r\n");

    number = files.open("new.txt", FileMode::output);
    files.write(number, "2");
    files.close(number);
    EXPECT_EQ(readFile("new.txt"), "2");

    // Opening for output empties the file by itself; no write is needed.
    files.close(files.open("new.txt", FileMode::output));
    EXPECT_EQ(readFile("new.txt"), "");
}

TEST_F(FilesTest, AppendCreatesAMissingFileAndAddsAtTheEnd) {
    int number = files.open("log.txt", FileMode::append);
    // Writes the two bytes CR LF and nothing else, so the file starts with an empty line.
    files.writeLineEnd(number);
    files.close(number);
    EXPECT_EQ(readFile("log.txt"), "\r\n");
    number = files.open("log.txt", FileMode::append);
    files.writeLine(number, "more");
    files.close(number);
    EXPECT_EQ(readFile("log.txt"), "\r\nmore\r\n");
}

TEST_F(FilesTest, BinaryReadsAndWritesAndCreatesAMissingFile) {
    int number = files.open("data.bin", FileMode::binary);
    // The missing file has just been created and is empty, so binary mode is at its end at once.
    EXPECT_TRUE(files.atEnd(number));
    // The length 6 is given because the text holds a zero byte; without it the string would end
    // after the first three bytes.
    files.write(number, std::string("ab\x1a\0cd", 6));
    files.close(number);
    EXPECT_EQ(readFile("data.bin"), std::string("ab\x1a\0cd", 6));

    number = files.open("data.bin", FileMode::binary);
    EXPECT_EQ(files.length(number), 6);
    EXPECT_EQ(files.readBytes(number, 2), "ab");
    // Byte 26 is data here, not the end of the file.
    EXPECT_FALSE(files.atEnd(number));
    // Both special bytes come back as they were written, which shows that neither byte 26 nor a
    // zero ends a binary read.
    EXPECT_EQ(files.readBytes(number, 2), std::string("\x1a\0", 2));
    files.close(number);
}

TEST_F(FilesTest, BinaryWritesGoWhereTheReadingStopped) {
    writeFile("data.bin", "0123456789");
    int number = files.open("data.bin", FileMode::binary);
    EXPECT_EQ(files.readBytes(number, 3), "012");
    // Reading and writing share one position. After three bytes were read it is 3, so ab replaces
    // the digits 3 and 4, and the next read goes on with 56. A write that went where buffered
    // reading ahead had got to would land behind the 9.
    files.write(number, "ab");
    EXPECT_EQ(files.readBytes(number, 2), "56");
    files.close(number);
    EXPECT_EQ(readFile("data.bin"), "012ab56789");
}

TEST_F(FilesTest, ByteAccessReadsLinesThroughByte26) {
    // The literal is split because b is a hexadecimal digit: written in one piece, the escape
    // would take the b in as well.
    writeFile("b.bin", "a\x1a" "b\r\nc");
    int number = files.open("b.bin", FileMode::binary);
    Lines lines;
    // The guard ends the loop after ten rounds should atEnd() never become true, so the test fails
    // instead of hanging.
    for (int guard = 0; guard < 10 && !files.atEnd(number); ++guard) lines.push_back(files.readLine(number));
    // In binary mode byte 26 is part of the line; in input mode the same bytes would end the file
    // after a.
    EXPECT_EQ(lines, (Lines{"a\x1a" "b", "c"}));
    EXPECT_EQ(errorNumberOf([&] { files.readLine(number); }), 62);
    files.close(number);
}

// A carriage return ends the line, and a single LF right behind it is swallowed with it. From a CR
// LF LF b CR LF the second LF is therefore the first character of the next line. A line end at the
// very end of the file does not add an empty line, and a last line without one still counts.
TEST_F(FilesTest, ReadLineTakesEverythingUpToACarriageReturn) {
    const struct {
        const char* name;
        std::string bytes;
        Lines lines;
    } cases[] = {
        {"CR LF lines", "one\r\ntwo\r\n", {"one", "two"}},
        {"no final CR LF", "one\r\ntwo", {"one", "two"}},
        {"a lone CR ends a line too", "one\rtwo\r", {"one", "two"}},
        {"a lone LF is an ordinary character", "one\ntwo\r\n", {"one\ntwo"}},
        {"an LF after CR LF belongs to the next line", "a\r\n\nb\r\n", {"a", "\nb"}},
        {"CR CR LF", "a\r\r\nb", {"a", "", "b"}},
        {"empty lines", "\r\n\r\n", {"", ""}},
        {"byte 26 ends the file", "one\r\ntw\x1ao\r\nthree\r\n", {"one", "tw"}},
        {"byte 26 right after a line end", "one\r\n\x1ajunk", {"one"}},
        {"byte 26 first", "\x1a\r\n", {}},
        {"empty file", "", {}},
        {"tabs and blanks stay", " \ta b \r\n", {" \ta b "}},
        {"other bytes stay", std::string("\0\x01\xff\x1b", 4), {std::string("\0\x01\xff\x1b", 4)}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // linesOf also checks that the read after the last expected line is error 62, so each case
        // covers its own end of file.
        EXPECT_EQ(linesOf(c.bytes), c.lines);
    }
}

TEST_F(FilesTest, AtEndIsTrueAtTheEndOrInFrontOfByte26) {
    writeFile("t.txt", "x\r\n\x1a");
    int number = files.open("t.txt", FileMode::input);
    EXPECT_FALSE(files.atEnd(number));
    EXPECT_EQ(files.readLine(number), "x");
    EXPECT_TRUE(files.atEnd(number));
    // Asked twice on purpose: the test looks ahead without taking anything, so the answer must
    // stay the same.
    EXPECT_TRUE(files.atEnd(number));
    // Byte 26 is not skipped by the failed read or by the tests before it; it keeps ending the
    // file.
    EXPECT_EQ(errorNumberOf([&] { files.readLine(number); }), 62);
    files.close(number);
}

TEST_F(FilesTest, ALineOfOneMebibyteAndAFileLargerThanTheBufferReadBackExactly) {
    std::string longLine;
    // The letters run through the alphabet, so a piece that is lost, doubled or out of place shows
    // up, which a run of one letter would hide unless the length changed.
    for (std::size_t i = 0; i < 1024 * 1024; ++i) longLine += static_cast<char>('a' + i % 26);
    std::string big;
    // Numbered lines up to at least 200,000 bytes, so reading them back needs the buffer of 64 KiB
    // to be refilled several times.
    for (int i = 0; big.size() < 200'000; ++i) big += "line " + std::to_string(i) + "\r\n";
    // A CR LF split across the edge of a 64 KiB buffer.
    std::string edge = std::string(65535, 'e') + "\r\nafter\r\n";

    EXPECT_EQ(linesOf(longLine + "\r\nshort\r\n"), (Lines{longLine, "short"}));
    // With 65,535 letters in front, the CR is the last byte of the first 65,536 and the LF the
    // first byte after them. The reader has to remember the CR across the refill; otherwise the
    // second line would come back with an LF in front of after.
    EXPECT_EQ(linesOf(edge), (Lines{std::string(65535, 'e'), "after"}));
    auto lines = linesOf(big);
    std::string joined;
    // Puts the line ends back so that the whole can be compared with the original bytes at once.
    for (const auto& line : lines) joined += line + "\r\n";
    EXPECT_EQ(joined, big);

    // Written through the numbered file and read back as bytes.
    std::string bytes;
    // Because 7 is odd, 256 steps in a row go through all 256 byte values. Line ends, zero and
    // byte 26 are thus among the data, and none of them may be changed or stop the reading.
    for (int i = 0; i < 300'000; ++i) bytes += static_cast<char>((i * 7) % 256);
    int number = files.open("big.bin", FileMode::output);
    // A small write followed by one of 299,000 bytes, so the file must keep their order when the
    // second does not fit in the buffer behind the first.
    files.write(number, bytes.substr(0, 1000));
    files.write(number, bytes.substr(1000));
    files.close(number);
    EXPECT_EQ(readFile("big.bin"), bytes);
    number = files.open("big.bin", FileMode::input);
    EXPECT_EQ(files.length(number), 300'000);
    // Read in a statement of its own because C++ does not fix which operand of + is evaluated
    // first; with both reads in one expression the two parts could change places. The 70,000 bytes
    // also reach past one buffer of 64 KiB.
    auto front = files.readBytes(number, 70'000);
    EXPECT_EQ(front + files.readBytes(number, 230'000), bytes);
    EXPECT_TRUE(files.atEnd(number));
    EXPECT_EQ(errorNumberOf([&] { files.readBytes(number, 1); }), 62);
    files.close(number);
}

TEST_F(FilesTest, ReadBytesTakesRawBytesAndFailsPastTheEnd) {
    writeFile("img.dat", std::string("\xfd\x1a\r\n\0", 5));
    int number = files.open("img.dat", FileMode::input);
    EXPECT_EQ(files.readBytes(number, 5), std::string("\xfd\x1a\r\n\0", 5));
    // Zero bytes can be read even at the end of the file; it is not error 62 as long as nothing is
    // asked for.
    EXPECT_EQ(files.readBytes(number, 0), "");
    files.close(number);
    number = files.open("img.dat", FileMode::input);
    // Asking for 6 bytes of a file of 5 fails as a whole; the five that are there are not handed
    // out as a short result.
    EXPECT_EQ(errorNumberOf([&] { files.readBytes(number, 6); }), 62);
    files.close(number);
}

TEST_F(FilesTest, LengthIsTheFileSizeIncludingWhatIsStillBuffered) {
    writeFile("five", "12345");
    int in = files.open("five", FileMode::input);
    EXPECT_EQ(files.length(in), 5);
    int out = files.open("out", FileMode::output);
    files.write(out, "abc");
    // The three bytes count at once, before any close has made sure that they are on disk.
    EXPECT_EQ(files.length(out), 3);
    // The file is still open for input under another number. The length of the replacement is that
    // of the new content, 2, and not the 5 bytes of the file it is to replace.
    int replaced = files.open("five", FileMode::replace);
    files.write(replaced, "12");
    EXPECT_EQ(files.length(replaced), 2);
    files.close(replaced);
    files.close(out);
    files.close(in);
}

// Fields follow other rules than lines: a comma or an LF alone ends a field, while readLine keeps
// both as ordinary characters. Quotes count only at the start of a field; there they let commas
// and line ends into it. Once the quote is closed, blanks, tabs and one separator behind it are
// taken too, so that "q", next to a comma does not produce an extra empty field.
TEST_F(FilesTest, ReadFieldFollowsTheSettingsFieldRule) {
    // For a tab, a blank and x the field is a blank and x: the skipping of leading blanks stops at
    // the tab, which is then dropped, and the blank behind it already belongs to the field.
    const struct {
        const char* name;
        std::string bytes;
        Lines fields;
    } cases[] = {
        {"one field a line", "a\r\nb\r\nc\r\n", {"a", "b", "c"}},
        {"empty lines are empty fields", "\r\n\r\n\r\n", {"", "", ""}},
        {"leading blanks skipped, trailing kept", "   lead\r\ntrail  \r\n  both  \r\n", {"lead", "trail  ", "both  "}},
        {"a blank alone is empty", " \r\nx\r\n", {"", "x"}},
        {"a comma ends a field", "a,b\r\nc\r\n", {"a", "b", "c"}},
        {"tabs are dropped", "a\tb\tc\r\nd\r\n", {"abc", "d"}},
        {"leading tabs are dropped, not skipped as blanks", "\t x\r\n", {" x"}},
        // As editors on this system write them.
        {"LF line ends", "a\nb\n\n  c \nd,e\n", {"a", "b", "", "c ", "d", "e"}},
        {"LF after a quoted field", "\"q,r\"\n\n\"s\" \t\nt\n", {"q,r", "", "s", "t"}},
        {"quotes run across line ends", "\"a,\r\nb\"\r\nc\r\n", {"a,\r\nb", "c"}},
        {"after the quote blanks and tabs skipped, then a comma", "\"q\" \t,next\r\n", {"q", "next"}},
        {"after the quote, CR LF", "\"q\"  \r\nnext\r\n", {"q", "next"}},
        {"text after the closing quote is the next field", "\"q\"rest\r\n", {"q", "rest"}},
        {"a quote inside a field is kept", "a\"b\r\n", {"a\"b"}},
        {"missing final CR LF", "a\r\nlast", {"a", "last"}},
        {"byte 26 ends a field", "ab\x1a", {"ab"}},
        {"a CR without LF", "a\rb\r", {"a", "b"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The number of expected fields decides how many are read, so a case is not checked for
        // further fields behind them.
        EXPECT_EQ(fieldsOf(c.bytes, static_cast<int>(c.fields.size())), c.fields);
    }
}

// An empty field needs something that ends it. Three blanks alone are skipped up to the end of the
// file and give error 62, while a blank followed by CR LF is an empty field.
TEST_F(FilesTest, ReadFieldAtTheEndIsError62) {
    const struct {
        const char* name;
        std::string bytes;
        // How many reads must succeed before the error. An unclosed quote counts as one: what was
        // collected up to the end is still given, and the read after it fails. Ten empty lines
        // give ten fields, and the eleventh read fails.
        int fieldsBefore;
    } cases[] = {
        {"empty file", "", 0},
        {"blanks only", "   ", 0},
        {"after the last line", "a\r\nb\r\n", 2},
        {"at byte 26", "a\r\n\x1a\r\nb\r\n", 1},
        {"an unclosed quote runs to the end", "\"a\r\nb\r\nc\r\n", 1},
        {"an unclosed quote stops at byte 26", "\"a\r\n\x1a\"\r\nb\r\n", 1},
        {"ten empty lines give ten fields", "\r\n\r\n\r\n\r\n\r\n\r\n\r\n\r\n\r\n\r\n", 10},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        writeFile("short.cfg", c.bytes);
        int number = files.open("short.cfg", FileMode::input);
        for (int i = 0; i < c.fieldsBefore; ++i) EXPECT_NO_THROW(files.readField(number));
        EXPECT_EQ(errorNumberOf([&] { files.readField(number); }), 62);
        files.close(number);
    }
}

TEST_F(FilesTest, AnUnclosedQuoteStopsAtByte26) {
    // The field keeps the CR LF inside the quotes and ends in front of byte 26; the second quote
    // and the c behind it are not reached.
    EXPECT_EQ(fieldsOf("\"a\r\nb\x1a\"c\r\n", 1), (Lines{"a\r\nb"}));
}

TEST_F(FilesTest, FileNumbersThatAreNotOpenAreError52) {
    writeFile("a", "x");
    // Opened and closed again, so most cases use a number that was valid a moment ago; 9 has not
    // been used at all.
    int number = files.open("a", FileMode::input);
    files.close(number);
    const struct {
        const char* name;
        // Stored as functions so that each action runs inside errorNumberOf in the loop, not while
        // the table is built.
        std::function<void()> action;
    } cases[] = {
        {"close", [&] { files.close(number); }},
        {"write", [&] { files.write(number, "x"); }},
        {"readLine", [&] { files.readLine(number); }},
        {"readField", [&] { files.readField(number); }},
        {"atEnd", [&] { files.atEnd(number); }},
        {"length", [&] { files.length(number); }},
        {"readBytes", [&] { files.readBytes(number, 1); }},
        {"never opened", [&] { files.close(9); }},
        {"open under 0", [&] { files.open("a", FileMode::input, 0); }},
        {"open under 256", [&] { files.open("a", FileMode::input, 256); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The two opens fail although the file a exists: numbers run from 1 to 255, and 0 and 256
        // lie just outside.
        EXPECT_EQ(errorNumberOf(c.action), 52);
    }
}

TEST_F(FilesTest, WhatTheModeForbidsIsError54) {
    writeFile("in.txt", "x\r\n");
    // One file for each mode that works in one direction; they stay open together so that the
    // table can use any of them. Binary mode is left out because it allows both reading and
    // writing.
    int in = files.open("in.txt", FileMode::input);
    int out = files.open("out.txt", FileMode::output);
    int app = files.open("app.txt", FileMode::append);
    int rep = files.open("rep.txt", FileMode::replace);
    const struct {
        const char* name;
        std::function<void()> action;
    } cases[] = {
        {"write to input", [&] { files.write(in, "y"); }},
        {"line end to input", [&] { files.writeLineEnd(in); }},
        {"read a line from output", [&] { files.readLine(out); }},
        {"read a field from append", [&] { files.readField(app); }},
        {"end test of output", [&] { files.atEnd(out); }},
        {"read bytes from a replacement", [&] { files.readBytes(rep, 1); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(errorNumberOf(c.action), 54);
    }
    files.close(rep);
    files.close(app);
    files.close(out);
    // The refused writes must not have moved the position or changed the file, so its line can
    // still be read.
    EXPECT_EQ(files.readLine(in), "x");
    files.close(in);
    EXPECT_EQ(readFile("out.txt"), "");
}

TEST_F(FilesTest, BadNamesAreError64) {
    for (const char* name : {"", "   ", "*.txt", "a?c", "SUB\\*", "news*"}) {
        SCOPED_TRACE(name);
        // The name is judged before the mode matters, so the error is the same whether the file
        // would be read or created. A name of blanks is treated like an empty one.
        for (auto mode : {FileMode::input, FileMode::output, FileMode::append, FileMode::binary, FileMode::replace})
            EXPECT_EQ(errorNumberOf([&] { files.open(name, mode); }), 64);
    }
    // None of the 30 failed opens may keep a number.
    EXPECT_EQ(files.freeFile(), 1);
}

TEST_F(FilesTest, OpeningUnderANumberInUseIsError55) {
    files.open("a", FileMode::output, 3);
    EXPECT_EQ(errorNumberOf([&] { files.open("b", FileMode::output, 3); }), 55);
    // The number has to be checked before the file is created, or the refused open would leave an
    // empty b behind.
    EXPECT_FALSE(fileExists("b"));
    files.close(3);
}

TEST_F(FilesTest, AMissingFolderIsError76ForEveryMode) {
    for (auto mode : {FileMode::input, FileMode::output, FileMode::append, FileMode::binary, FileMode::replace}) {
        EXPECT_EQ(errorNumberOf([&] { files.open("NOSUCH\\NEWS.TXT", mode); }), 76);
        // Two missing levels give the same error as one.
        EXPECT_EQ(errorNumberOf([&] { files.open("nosuch/deeper/news.txt", mode); }), 76);
    }
    // Even the modes that create a missing file do not create the folder for it.
    EXPECT_FALSE(std::filesystem::exists("NOSUCH"));
    EXPECT_EQ(files.freeFile(), 1);
}

TEST_F(FilesTest, AFolderIsNoFileToOpen) {
    std::filesystem::create_directory("sub");
    // Replace is left out of this loop because it may report the folder as late as the close, as
    // the test below allows.
    for (auto mode : {FileMode::input, FileMode::output, FileMode::append, FileMode::binary})
        EXPECT_EQ(errorNumberOf([&] { files.open("sub", mode); }), 75);
    EXPECT_EQ(files.freeFile(), 1);
    // A replacement of a folder fails when it is opened or, at the latest, when it is closed.
    EXPECT_EQ(errorNumberOf([&] { files.close(files.open("SUB", FileMode::replace)); }), 75);
    // The number is free again even when it was the close that failed.
    EXPECT_EQ(files.freeFile(), 1);
    EXPECT_TRUE(std::filesystem::is_directory("sub"));
    EXPECT_TRUE(std::filesystem::is_empty("sub"));
    // Counts the entries of the current folder: sub alone is left, so the failed replacement has
    // not left a working file beside it.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator("."), std::filesystem::directory_iterator()), 1);
}

TEST_F(FilesTest, ClosingWritesEverythingAndTheDestructorClosesWhatIsOpen) {
    {
        // A separate Files on the same file system, in a block of its own, so that its destructor
        // has run before the content is checked.
        Files own(machine.files.fileSystem());
        int number = own.open("kept.txt", FileMode::output);
        // Left open on purpose; the eight bytes may still be in the buffer, and the destructor has
        // to write them.
        own.write(number, "unclosed");
    }
    EXPECT_EQ(readFile("kept.txt"), "unclosed");
}

TEST_F(FilesTest, KillDeletesEveryMatchAndNothingElse) {
    for (const char* name : {"a.tmp", "B.TMP", "c.txt", ".hidden.tmp"}) writeFile(name, "x");
    // Its name fits *.TMP too, but kill deletes files only and must pass it by without an error.
    std::filesystem::create_directory("d.tmp");
    files.kill("*.TMP");
    EXPECT_FALSE(fileExists("a.tmp"));
    EXPECT_FALSE(fileExists("B.TMP"));
    EXPECT_FALSE(fileExists(".hidden.tmp"));
    EXPECT_TRUE(fileExists("c.txt"));
    EXPECT_TRUE(std::filesystem::is_directory("d.tmp"));

    // A name without wildcards is also matched without regard to case, so C.TXT deletes c.txt.
    files.kill("C.TXT");
    EXPECT_FALSE(fileExists("c.txt"));
}

TEST_F(FilesTest, KillWithoutAMatchIsError53) {
    std::filesystem::create_directory("folder");
    // A folder counts as no match, the same as a name that does not exist. The empty name is error
    // 53 here, while opening it is error 64.
    for (const char* pattern : {"none.txt", "*.xyz", "folder", ""}) {
        SCOPED_TRACE(pattern);
        EXPECT_EQ(errorNumberOf([&] { files.kill(pattern); }), 53);
    }
    EXPECT_TRUE(std::filesystem::is_directory("folder"));
}

TEST_F(FilesTest, KillInAFolder) {
    std::filesystem::create_directories("Sub/Deeper");
    writeFile("Sub/Deeper/news.txt", "x");
    writeFile("Sub/other.txt", "x");
    // Drive letter, backslashes and case go through the same matching as for an open, in the
    // folder part as well as in the last part.
    files.kill("C:SUB\\DEEPER\\NEWS.TXT");
    EXPECT_FALSE(fileExists("Sub/Deeper/news.txt"));
    EXPECT_TRUE(fileExists("Sub/other.txt"));
    // The folder part is resolved first and the wildcard applies to the last part within that
    // folder.
    files.kill("sub\\Other.*");
    EXPECT_FALSE(fileExists("Sub/other.txt"));
}

TEST_F(FilesTest, WritingTwoFilesAtOnceKeepsEachApart) {
    int a = files.open("a.txt", FileMode::output);
    int b = files.open("b.txt", FileMode::output);
    // The writes take turns, so a buffer shared between the two numbers would mix the lines of
    // both files.
    for (int i = 0; i < 1000; ++i) {
        files.writeLine(a, std::string("a").append(std::to_string(i)));
        files.writeLine(b, std::string("b").append(std::to_string(i)));
    }
    files.close(a);
    files.close(b);
    // The content is copied to lines.txt and read back from there, which leaves b.txt itself
    // untouched.
    auto lines = linesOf(readFile("b.txt"));
    // ASSERT ends the test here on a wrong count, because front() and back() must not be called on
    // an empty vector.
    ASSERT_EQ(lines.size(), 1000u);
    EXPECT_EQ(lines.front(), "b0");
    EXPECT_EQ(lines.back(), "b999");
}

TEST_F(FilesTest, AbandonAllClosesEveryFile) {
    writeFile("in.txt", "x");
    files.open("in.txt", FileMode::input);
    files.open("out.txt", FileMode::output);
    files.abandonAll();
    EXPECT_EQ(files.freeFile(), 1);
    // Number 1 was the input file. After abandonAll it is treated like a number that is not open,
    // so closing it again is an error.
    EXPECT_EQ(errorNumberOf([&] { files.close(1); }), 52);
}

}  // namespace
}  // namespace dezidu::testing
