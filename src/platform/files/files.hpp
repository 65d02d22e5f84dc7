// Files by number, lowest free number first, with buffered reading and writing.
// Names are DOS-style (see dos_path.hpp). Failures throw PlatformError with the program's numbers.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace dezidu {

class FileReader;
class FileSystem;
struct FileStatus;

// Byte 26 (Ctrl-Z): a text file read as text ends at it; what follows is not read.
constexpr char kEndOfFileMark = 26;

enum class FileMode {
    input,    // read; a missing file is error 53
    output,   // created or truncated
    append,   // created if missing
    binary,   // byte access, read and write; created if missing
    replace,  // like output, but the old file is replaced in one step when the file is closed
    newFile,  // output to a file that must not exist yet (error 58), readable by the owner only
};

// Error 64 unless `name` can name a file: not empty or blank, no wildcard, no control character.
void checkFileName(std::string_view name);

class Files {
public:
    explicit Files(FileSystem& fs);
    ~Files();  // closes what is open; a replacement that was never closed leaves the old file

    Files(const Files&) = delete;
    Files& operator=(const Files&) = delete;

    FileSystem& fileSystem() { return fs_; }

    int freeFile() const;  // the lowest number not in use
    int open(std::string_view name, FileMode mode);  // under the lowest free number
    void open(std::string_view name, FileMode mode, int number);
    void close(int number);
    // Writes what is buffered and makes the file's bytes reach the disk.
    void sync(int number);
    // From now on, the bytes written to file `number` (written from its start, in order) are
    // sent on to the disk every few MiB as they are written, and the rest when it is closed,
    // without waiting for the disk: a sync of the file at its end has little left to write. A
    // failure to send them is reported as a failed write.
    void writeBackAsWritten(int number);
    // Drops every open file without finishing replacements.
    void abandonAll();

    void write(int number, std::string_view text);
    void writeLineEnd(int number);  // CR LF
    void writeLine(int number, std::string_view text) {
        write(number, text);
        writeLineEnd(number);
    }

    // Up to the next CR; the CR and an LF right after it are consumed. Byte 26 ends the file.
    std::string readLine(int number);
    // The rest of file `from` written to file `to` as readLine and writeLine would copy it, line
    // by line, each line ended by CR LF; only the buffers are held, however long the lines are.
    // `progress`, when given, is told the bytes of `from` read so far, each time more are read.
    // Gives whether the copy is the rest of `from` byte for byte: no lone CR was made a line end,
    // no line end was added at the end, and no byte 26 ended the text before the file did.
    bool copyLines(int from, int to, const std::function<void(std::int64_t bytesRead)>& progress = {});
    // The rest of file `from` written unchanged to file `to`, every byte (byte 26 and lone CRs
    // too); only the buffers are held.
    void copyBytes(int from, int to);
    // The `length` bytes of `from` at `offset` (fewer where it ends sooner) added to file
    // `number`, read and written in large pieces straight from one buffer.
    void copyFrom(int number, FileReader& from, std::int64_t offset, std::int64_t length);
    // One field of a comma-and-line file, by the file's form of the field rule (field_rule.hpp);
    // error 62 when the file ends (or byte 26 comes) before a field begins.
    std::string readField(int number);
    // The same, but none when the field is longer than `longest` bytes: the file is then read only
    // a few bytes past that, whatever follows.
    std::optional<std::string> readFieldUpTo(int number, std::size_t longest);
    // True at the end of the file or in front of byte 26.
    bool atEnd(int number);
    std::int64_t length(int number);
    // What the open file `number` is now (which file, its size and time), from its descriptor.
    FileStatus status(int number);
    std::string readBytes(int number, std::size_t count);

    // Deletes every file matching the pattern (wildcards allowed); none: error 53.
    void kill(std::string_view pattern);

    // The host path a DOS name stands for.
    std::string hostPath(std::string_view name);

private:
    struct OpenFile;
    class FieldBytes;
    OpenFile& fileFor(int number);
    int nextByte(OpenFile& file);  // -1 at the physical end
    int peekByte(OpenFile& file);
    // As peekByte, reading up to `readAhead` bytes when the buffer is used up.
    int peekByte(OpenFile& file, std::size_t readAhead);
    void flush(OpenFile& file);
    void writeOut(OpenFile& file, const char* data, std::size_t size);
    void writeBack(OpenFile& file, std::int64_t least);
    void finishReplacement(OpenFile& file);

    FileSystem& fs_;
    std::map<int, std::unique_ptr<OpenFile>> open_;
};

}  // namespace dezidu
