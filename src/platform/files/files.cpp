// Numbered files over the file-system seam.
#include "platform/files/files.hpp"

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <memory>
#include <optional>
#include <vector>

#include "platform/files/atomic_file.hpp"
#include "platform/files/directory_search.hpp"
#include "platform/files/dos_path.hpp"
#include "platform/files/field_rule.hpp"
#include "platform/files/file_reader.hpp"
#include "platform/files/file_system.hpp"
#include "platform/base/platform_error.hpp"

namespace dezidu {

namespace {
constexpr std::size_t kBufferSize = 64 * 1024;
// What a copy of the rest of a file reads at a time: fewer, larger system calls for large files.
constexpr std::size_t kCopyReadSize = 1024 * 1024;
constexpr int kMostOpenFiles = 255;
// How much of a file written back as it is written may wait in memory before it is sent on.
constexpr std::int64_t kWriteBackStep = 8 * 1024 * 1024;

// The longest start of `bytes` that a copy of lines writes out unchanged: whole lines that end
// in CR LF, and at most the beginning of one more line, up to the first CR not followed by an LF
// (a lone CR, or one whose LF may be in the next buffer).
struct UnchangedRun {
    std::size_t length = 0;
    bool endsLine = false;  // it ends with a line's CR LF
};

UnchangedRun unchangedRun(const char* bytes, std::size_t count) {
    UnchangedRun run;
    for (;;) {
        const char* rest = bytes + run.length;
        auto left = count - run.length;
        const void* cr = std::memchr(rest, '\r', left);
        if (!cr) {
            if (left > 0) run = {count, false};
            return run;
        }
        auto at = static_cast<std::size_t>(static_cast<const char*>(cr) - bytes);
        if (at + 1 >= count || bytes[at + 1] != '\n') {
            if (at > run.length) run = {at, false};
            return run;
        }
        run = {at + 2, true};
    }
}
}  // namespace

namespace {

// Bytes read ahead from a file. Its room is not cleared when it is made: only what the system
// reads into it is touched, so a large read-ahead costs nothing for a small file.
class ReadBuffer {
public:
    const char* data() const { return bytes_.get(); }
    const char* begin() const { return bytes_.get(); }
    const char* end() const { return bytes_.get() + filled_; }
    std::size_t size() const { return filled_; }
    bool empty() const { return filled_ == 0; }
    char operator[](std::size_t at) const { return bytes_[at]; }
    void clear() { filled_ = 0; }
    // Room for `count` bytes, emptied.
    char* room(std::size_t count) {
        if (count > capacity_) {
            bytes_.reset(new char[count]);
            capacity_ = count;
        }
        filled_ = 0;
        return bytes_.get();
    }
    void filled(std::size_t count) { filled_ = count; }

private:
    std::unique_ptr<char[]> bytes_;
    std::size_t capacity_ = 0, filled_ = 0;
};

}  // namespace

struct Files::OpenFile {
    std::string name;  // as given, for messages
    std::string path;  // host path
    FileMode mode;
    int fd = -1;
    std::unique_ptr<AtomicReplacement> replacement;
    ReadBuffer readBuffer;
    std::size_t readAt = 0;
    std::string writeBuffer;
    std::int64_t offset = 0;   // where the descriptor stands (kept for byte access)
    std::int64_t written = 0;  // bytes handed to the system so far
    int failedWrite = 0;       // the error number of a write that failed, 0 if none
    bool writtenBack = false;  // sent on to the disk as it is written
    std::int64_t sentOn = 0;   // bytes sent on to the disk so far
    bool readsFile() const { return mode == FileMode::input || mode == FileMode::binary; }
    // The end of the file, or the end-of-file mark of a text file; byte access reads every byte.
    bool endsAt(int byte) const { return byte < 0 || (mode == FileMode::input && byte == kEndOfFileMark); }
};

void checkFileName(std::string_view name) {
    auto trimmed = name.substr(0, name.find_last_not_of(' ') + 1);
    if (name.find_last_not_of(' ') == std::string_view::npos) trimmed = {};
    // Control characters are no part of a DOS name; a NUL would cut the name short at the system.
    bool control = std::any_of(trimmed.begin(), trimmed.end(), [](char c) { return static_cast<unsigned char>(c) < 32; });
    if (trimmed.empty() || trimmed.find_first_of("*?") != std::string_view::npos || control)
        throw PlatformError(err::badFileName, "bad file name \"" + std::string(name) + "\"");
}

Files::Files(FileSystem& fs) : fs_(fs) {}

Files::~Files() {
    for (auto& [number, file] : open_) {
        try {
            if (!file->replacement) flush(*file);
        } catch (const PlatformError&) {
            // Nothing can be reported while the program is already ending.
        }
        if (!file->replacement && file->fd >= 0) fs_.close(file->fd);
    }
}

void Files::abandonAll() {
    for (auto& [number, file] : open_)
        if (!file->replacement && file->fd >= 0) fs_.close(file->fd);
    open_.clear();
}

int Files::freeFile() const {
    int number = 1;
    for (const auto& [used, file] : open_) {
        if (used != number) break;
        ++number;
    }
    return number;
}

std::string Files::hostPath(std::string_view name) { return hostPathFor(fs_, name).path; }

int Files::open(std::string_view name, FileMode mode) {
    int number = freeFile();
    if (number > kMostOpenFiles) throw PlatformError(err::tooManyFiles, "open " + std::string(name) + ": too many files open");
    open(name, mode, number);
    return number;
}

void Files::open(std::string_view name, FileMode mode, int number) {
    if (number < 1 || number > kMostOpenFiles) throw PlatformError(err::badFileNumber, "file number " + std::to_string(number));
    if (open_.count(number)) throw PlatformError(err::fileAlreadyOpen, "file number " + std::to_string(number) + " is open");
    checkFileName(name);
    auto trimmed = name.substr(0, name.find_last_not_of(' ') + 1);

    auto file = std::make_unique<OpenFile>();
    file->name = std::string(trimmed);
    file->mode = mode;
    auto resolved = hostPathFor(fs_, trimmed);
    file->path = resolved.path;
    if (!resolved.folderExists) throw PlatformError(err::pathNotFound, "open " + file->name + ": the folder does not exist");

    if (mode == FileMode::replace) {
        file->replacement = std::make_unique<AtomicReplacement>(fs_, file->path);
        file->fd = file->replacement->fd();
    } else {
        static constexpr OpenFor how[] = {OpenFor::reading, OpenFor::writing, OpenFor::appending,
                                          OpenFor::readingWriting, OpenFor::writing, OpenFor::newExclusive};
        file->fd = fs_.open(file->path, how[static_cast<int>(mode)]);
        if (file->fd < 0) throwSystemError(errno, "open " + file->name);
        FileStatus st;
        if (fs_.status(file->path, st) == 0 && st.isDirectory) {
            fs_.close(file->fd);
            throw PlatformError(err::pathFileAccess, "open " + file->name + ": it is a folder");
        }
    }
    open_[number] = std::move(file);
}

Files::OpenFile& Files::fileFor(int number) {
    auto found = open_.find(number);
    if (found == open_.end()) throw PlatformError(err::badFileNumber, "file number " + std::to_string(number) + " is not open");
    return *found->second;
}

void Files::flush(OpenFile& file) {
    writeOut(file, file.writeBuffer.data(), file.writeBuffer.size());
    file.writeBuffer.clear();
}

// Hands `size` bytes to the system; a failure is kept for close and reported.
void Files::writeOut(OpenFile& file, const char* data, std::size_t size) {
    std::size_t done = 0;
    while (done < size) {
        long n = fs_.write(file.fd, data + done, size - done);
        if (n < 0) {
            int e = errno;
            file.writeBuffer.clear();
            file.failedWrite = errorNumberForErrno(e);
            throwSystemError(e, "write " + file.name);
        }
        if (n == 0) {
            file.writeBuffer.clear();
            file.failedWrite = err::diskFull;
            throw PlatformError(err::diskFull, "write " + file.name + ": the disk is full");
        }
        done += static_cast<std::size_t>(n);
        file.offset += n;
        file.written += n;
    }
    if (file.writtenBack) writeBack(file, kWriteBackStep);
}

// Sends the bytes written since the last time on to the disk, when there are at least `least`.
void Files::writeBack(OpenFile& file, std::int64_t least) {
    auto waiting = file.written - file.sentOn;
    if (waiting <= 0 || waiting < least) return;
    if (fs_.startWriteBack(file.fd, file.sentOn, waiting) != 0) {
        int e = errno;
        file.failedWrite = errorNumberForErrno(e);
        throwSystemError(e, "write " + file.name);
    }
    file.sentOn = file.written;
}

void Files::close(int number) {
    auto found = open_.find(number);
    if (found == open_.end()) throw PlatformError(err::badFileNumber, "file number " + std::to_string(number) + " is not open");
    auto file = std::move(found->second);
    open_.erase(found);
    if (file->mode == FileMode::input) {
        fs_.close(file->fd);
        return;
    }
    try {
        flush(*file);
        if (file->writtenBack) writeBack(*file, 1);
    } catch (const PlatformError&) {
        if (!file->replacement) fs_.close(file->fd);
        throw;
    }
    if (file->replacement) {
        // Part of the new content never reached the temporary: the old file stays as it is.
        if (file->failedWrite)
            throw PlatformError(file->failedWrite, "close " + file->name + ": not replaced, as a write to it failed");
        file->replacement->commit();
        return;
    }
    if (fs_.close(file->fd) != 0) throwSystemError(errno, "close " + file->name);
}

void Files::sync(int number) {
    auto& file = fileFor(number);
    if (!file.writeBuffer.empty()) flush(file);
    if (fs_.sync(file.fd) != 0) throwSystemError(errno, "write to disk " + file.name);
}

void Files::writeBackAsWritten(int number) {
    auto& file = fileFor(number);
    if (file.mode == FileMode::input) throw PlatformError(err::badFileMode, "write " + file.name + ": opened for input");
    file.writtenBack = true;
    file.sentOn = file.written;
}

void Files::write(int number, std::string_view text) {
    auto& file = fileFor(number);
    if (file.mode == FileMode::input) throw PlatformError(err::badFileMode, "write " + file.name + ": opened for input");
    if (file.mode == FileMode::binary && !file.readBuffer.empty()) {
        // The descriptor has read ahead; the write goes where the reading stopped.
        auto unread = static_cast<std::int64_t>(file.readBuffer.size() - file.readAt);
        if (unread > 0) {
            if (fs_.seek(file.fd, file.offset - unread) < 0) throwSystemError(errno, "write " + file.name);
            file.offset -= unread;
        }
        file.readBuffer.clear();
        file.readAt = 0;
    }
    if (text.size() >= kBufferSize) {  // a large piece goes to the system as it is
        if (!file.writeBuffer.empty()) flush(file);
        writeOut(file, text.data(), text.size());
        return;
    }
    file.writeBuffer.append(text);
    if (file.writeBuffer.size() >= kBufferSize) flush(file);
}

void Files::writeLineEnd(int number) { write(number, "\r\n"); }

int Files::peekByte(OpenFile& file) { return peekByte(file, kBufferSize); }

int Files::peekByte(OpenFile& file, std::size_t readAhead) {
    if (file.readAt >= file.readBuffer.size()) {
        if (!file.writeBuffer.empty()) flush(file);
        long n = fs_.read(file.fd, file.readBuffer.room(readAhead), readAhead);
        if (n < 0) {
            int e = errno;
            file.readBuffer.clear();
            throwSystemError(e, "read " + file.name);
        }
        file.readBuffer.filled(static_cast<std::size_t>(n));
        file.readAt = 0;
        file.offset += n;
        if (n == 0) return -1;
    }
    return static_cast<unsigned char>(file.readBuffer[file.readAt]);
}

int Files::nextByte(OpenFile& file) {
    int byte = peekByte(file);
    if (byte >= 0) ++file.readAt;
    return byte;
}

bool Files::atEnd(int number) {
    auto& file = fileFor(number);
    if (!file.readsFile()) throw PlatformError(err::badFileMode, "read " + file.name + ": opened for output");
    return file.endsAt(peekByte(file));
}

std::string Files::readLine(int number) {
    if (atEnd(number)) throw PlatformError(err::inputPastEnd, "read past the end of " + fileFor(number).name);
    auto& file = fileFor(number);
    std::string line;
    for (;;) {
        // Take the run of ordinary bytes in the buffer at once.
        if (file.readAt < file.readBuffer.size()) {
            auto begin = file.readBuffer.begin() + file.readAt;
            auto stop = std::find_if(begin, file.readBuffer.end(),
                                     [&](char c) { return c == '\r' || file.endsAt(static_cast<unsigned char>(c)); });
            line.append(begin, stop);
            file.readAt += static_cast<std::size_t>(stop - begin);
        }
        int byte = peekByte(file);
        if (file.endsAt(byte)) return line;
        if (byte == '\r') {
            ++file.readAt;
            if (peekByte(file) == '\n') ++file.readAt;
            return line;
        }
    }
}

bool Files::copyLines(int from, int to, const std::function<void(std::int64_t)>& progress) {
    auto& in = fileFor(from);
    if (!in.readsFile()) throw PlatformError(err::badFileMode, "read " + in.name + ": opened for output");
    auto& out = fileFor(to);
    if (out.mode == FileMode::input) throw PlatformError(err::badFileMode, "write " + out.name + ": opened for input");
    bool lineOpen = false;  // part of a line is written, its CR LF not yet
    bool unchanged = true;
    std::int64_t told = -1;
    for (;;) {
        int byte = peekByte(in, kCopyReadSize);
        if (progress && in.offset != told) progress(told = in.offset);
        if (in.endsAt(byte)) {
            if (lineOpen) writeLineEnd(to);
            return unchanged && !lineOpen && byte < 0;
        }
        const char* begin = in.readBuffer.data() + in.readAt;
        std::size_t count = in.readBuffer.size() - in.readAt;
        if (in.mode == FileMode::input)
            if (const void* mark = std::memchr(begin, kEndOfFileMark, count))
                count = static_cast<std::size_t>(static_cast<const char*>(mark) - begin);
        auto run = unchangedRun(begin, count);
        if (run.length == 0) {
            // A CR that is not followed by an LF in the buffer: a lone CR ends a line as CR LF does.
            ++in.readAt;
            if (peekByte(in, kCopyReadSize) == '\n') ++in.readAt;
            else unchanged = false;
            writeLineEnd(to);
            lineOpen = false;
            continue;
        }
        // A run of a buffer's length goes from the read buffer to the system as it is.
        if (run.length >= kBufferSize / 2 && out.mode != FileMode::binary) {
            if (!out.writeBuffer.empty()) flush(out);
            writeOut(out, begin, run.length);
        } else {
            write(to, std::string_view(begin, run.length));
        }
        in.readAt += run.length;
        lineOpen = !run.endsLine;
    }
}

void Files::copyBytes(int from, int to) {
    auto& in = fileFor(from);
    if (!in.readsFile()) throw PlatformError(err::badFileMode, "read " + in.name + ": opened for output");
    auto& out = fileFor(to);
    if (out.mode == FileMode::input) throw PlatformError(err::badFileMode, "write " + out.name + ": opened for input");
    while (peekByte(in, kCopyReadSize) >= 0) {
        write(to, std::string_view(in.readBuffer.data() + in.readAt, in.readBuffer.size() - in.readAt));
        in.readAt = in.readBuffer.size();
    }
}

void Files::copyFrom(int number, FileReader& from, std::int64_t offset, std::int64_t length) {
    auto& file = fileFor(number);
    if (file.mode == FileMode::input) throw PlatformError(err::badFileMode, "write " + file.name + ": opened for input");
    if (length <= 0) return;
    if (!file.writeBuffer.empty()) flush(file);
    from.seek(offset);
    // Not cleared: only what is read into it is touched.
    auto room = static_cast<std::size_t>(std::min<std::int64_t>(length, kCopyReadSize));
    std::unique_ptr<char[]> buffer(new char[room]);
    while (length > 0) {
        std::size_t n = from.read(buffer.get(), static_cast<std::size_t>(std::min<std::int64_t>(length, room)));
        if (n == 0) return;  // `from` ends
        // Byte access may have read ahead: its writes go where the reading stopped.
        if (file.mode == FileMode::binary) write(number, std::string_view(buffer.get(), n));
        else writeOut(file, buffer.get(), n);
        length -= static_cast<std::int64_t>(n);
    }
}

// An open file's bytes for the field rule; byte 26 ends a text file.
// An open file's bytes for the field rule; byte 26 ends a text file. With a bound, the input ends
// once a little more than that many bytes are taken (the bound, a closing quote and a line end).
class Files::FieldBytes : public FieldInput {
public:
    FieldBytes(Files& files, OpenFile& file, std::size_t longest = SIZE_MAX) : files_(files), file_(file), longest_(longest) {}
    int peek() override {
        if (longest_ != SIZE_MAX && taken_ > longest_ + 3) {
            cut_ = true;
            return -1;
        }
        int byte = files_.peekByte(file_);
        return file_.endsAt(byte) ? -1 : byte;
    }
    void skip() override {
        ++file_.readAt;
        ++taken_;
    }
    bool cut() const { return cut_; }

private:
    Files& files_;
    OpenFile& file_;
    std::size_t longest_;
    std::size_t taken_ = 0;
    bool cut_ = false;
};

std::string Files::readField(int number) {
    auto& file = fileFor(number);
    if (!file.readsFile()) throw PlatformError(err::badFileMode, "read " + file.name + ": opened for output");
    FieldBytes input(*this, file);
    auto field = takeField(input, kFileField);
    if (!field) throw PlatformError(err::inputPastEnd, "read past the end of " + file.name);
    return *field;
}

std::optional<std::string> Files::readFieldUpTo(int number, std::size_t longest) {
    auto& file = fileFor(number);
    if (!file.readsFile()) throw PlatformError(err::badFileMode, "read " + file.name + ": opened for output");
    FieldBytes input(*this, file, longest);
    auto field = takeField(input, kFileField);
    if (input.cut() || (field && field->size() > longest)) return std::nullopt;
    if (!field) throw PlatformError(err::inputPastEnd, "read past the end of " + file.name);
    return field;
}

std::int64_t Files::length(int number) {
    auto& file = fileFor(number);
    if (!file.writeBuffer.empty()) flush(file);
    // A replacement is written from its start: its length is what was written so far.
    if (file.replacement) return file.written;
    FileStatus st;
    if (fs_.status(file.path, st) != 0) return 0;
    return st.size;
}

FileStatus Files::status(int number) {
    auto& file = fileFor(number);
    FileStatus st;
    if (fs_.statusOf(file.fd, st) != 0) throwSystemError(errno, "look at " + file.name);
    return st;
}

std::string Files::readBytes(int number, std::size_t count) {
    auto& file = fileFor(number);
    if (!file.readsFile()) throw PlatformError(err::badFileMode, "read " + file.name + ": opened for output");
    std::string bytes;
    while (bytes.size() < count) {
        int byte = nextByte(file);
        if (byte < 0) throw PlatformError(err::inputPastEnd, "read past the end of " + file.name);
        bytes += static_cast<char>(byte);
    }
    return bytes;
}

void Files::kill(std::string_view pattern) {
    DirectorySearch search(fs_);
    std::vector<std::string> matches;
    for (int code = search.first(pattern); code == 0; code = search.next()) matches.push_back(search.hostPath());
    if (matches.empty()) throw PlatformError(err::fileNotFound, "delete " + std::string(pattern) + ": no such file");
    for (const auto& path : matches)
        if (fs_.remove(path) != 0) throwSystemError(errno, "delete " + path);
}

}  // namespace dezidu
