#include "publish/readers/news_check.hpp"

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstring>
#include <deque>
#include <optional>

#include "platform/base/platform_error.hpp"
#include "platform/files/file_reader.hpp"
#include "platform/files/files.hpp"
#include "publish/readers/bulletins_in_step.hpp"
#include "publish/readers/byte_scan.hpp"
#include "publish/readers/line_reader.hpp"
#include "publish/readers/pipe_code_form.hpp"

namespace dezidu {

namespace {

constexpr std::size_t kLongestShownSequence = 24;
constexpr std::uint8_t kEscape = 27;

std::string hexByte(unsigned char b) {
    char text[8];
    std::snprintf(text, sizeof text, "0x%02X", b);
    return text;
}

// A sequence as the sysop can read it: ESC by name, other control bytes in hex, cut when long.
std::string shownSequence(std::string_view head, std::size_t length) {
    std::string shown;
    for (unsigned char b : head.substr(0, kLongestShownSequence)) {
        if (b == kEscape) shown += "ESC";
        else if (b < 32 || b == 127) shown += "\\x" + hexByte(b).substr(2);
        else shown += static_cast<char>(b);
    }
    if (length > kLongestShownSequence) shown += "...";
    return shown;
}

bool actedOnByTerminals(unsigned char b) {
    return (b < 32 || b == 127) && b != '\t' && b != '\n' && b != '\r' && b != kEscape && b != static_cast<unsigned char>(kEndOfFileMark);
}

// The length of the escape sequence at the start of `text`.
std::size_t sequenceLength(std::string_view text) {
    auto at = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
    std::size_t i = 1;
    if (text.size() > 1 && text[1] == '[') {
        for (i = 2; i < text.size() && at(i) >= 0x20 && at(i) <= 0x3F; ++i) {
        }
        if (i < text.size() && at(i) >= 0x40 && at(i) <= 0x7E) ++i;
    } else {
        while (i < text.size() && at(i) >= 0x20 && at(i) <= 0x2F) ++i;
        if (i < text.size() && at(i) >= 0x30 && at(i) <= 0x7E) ++i;
    }
    return std::min(i, text.size());
}

// The bytes the scan of a line stops at when no sequence is read and no pipe code begun: control
// bytes other than TAB and CR (and ESC in a file with colours, where it only begins a sequence),
// DEL and the bar of a pipe code.
// The scan may stop at '}' and '~' too, which are then passed over one at a time.
[[gnu::always_inline]] inline const char* nextNoted(const char* begin, const char* from, const char* end, bool colours) {
    unsigned char escape = colours ? kEscape : '\t';  // ESC is not passed over in a file without colours
    return byte_scan::firstMarked(begin, from, end, [escape](byte_scan::Bytes b) {
        auto passed = ((b | 4) == '\r') | (b == escape);  // TAB and CR
        return ((b < 0x20) & ~passed) | ((b | 3) == 127);  // and '|', '}', '~', DEL
    });
}

// The same where a line end has nothing to note either: the line ends passed over are counted.
[[gnu::always_inline]] inline const char* nextNotedPastLines(const char* begin, const char* from, const char* end, bool colours,
                                                             std::size_t& lines) {
    unsigned char escape = colours ? kEscape : '\t';
    return byte_scan::firstMarked(
        begin, from, end,
        [escape](byte_scan::Bytes b) {
            auto passed = ((b | 4) == '\r') | (b == escape) | (b == '\n');
            return ((b < 0x20) & ~passed) | ((b | 3) == 127);
        },
        [](byte_scan::Bytes b) { return b == '\n'; }, lines);
}

}  // namespace

// What the interpreter notes as it draws the file.
class FileCheck::Notes : public AnsiListener {
public:
    explicit Notes(FileCheck& check) : check_(check) {}
    void lastColumnGlyph(std::size_t, int line) override {
        if (line == check_.lastWideLine_) return;
        check_.lastWideLine_ = line;
        check_.add(line, FindingKind::wideLine,
                   "the line reaches column 80, so callers' terminals wrap it there (a line of exactly 80 "
                   "columns shows an extra empty row)");
    }
    void skippedSequence(const SkippedSequence& s, int line, std::string_view head) override {
        check_.add(line, FindingKind::skippedSequence,
                   "the sequence " + shownSequence(head, s.length) +
                       " is not one that callers' terminals share; the viewer skips it");
    }

private:
    FileCheck& check_;
};

FileCheck::FileCheck(const NewsFormat& format, FindingSink sink, Order order)
    : format_(format), sink_(std::move(sink)), interpreter_({.sequences = format.carriesColours(), .cells = false}),
      colours_(format.carriesColours()), order_(order) {}

void FileCheck::add(int line, FindingKind kind, std::string message) {
    sink_({format_.id(), line, 0, kind, std::move(message), std::nullopt});
}

void FileCheck::feed(std::string_view bytes) {
    total_ += bytes.size();
    if (shownEnded_) return;
    Notes notes(*this);
    if (order_ == Order::any) {
        // The interpreter draws all the lines, then the scan passes over them.
        if (const void* mark = std::memchr(bytes.data(), kEndOfFileMark, bytes.size())) {
            bytes = bytes.substr(0, static_cast<std::size_t>(static_cast<const char*>(mark) - bytes.data()));
            shownEnded_ = true;
        }
        interpreter_.feed(bytes, notes);
        scanLine(bytes);
        return;
    }
    const char* end = bytes.data() + bytes.size();
    for (const char* at = bytes.data(); at < end && !shownEnded_;) at = takeLine(bytes.data(), at, end, notes);
}

// Takes the line that goes on at `at`, up to its line end, the end of the bytes, or a byte 26 (which
// ends what is shown): the interpreter draws it, then its bytes are scanned, so that the findings
// of a line come before those of the next. Gives where the next line begins.
const char* FileCheck::takeLine(const char* begin, const char* at, const char* end, AnsiListener& notes) {
    // The first byte that the scan notes is most often the line end: the scan has nothing more to do.
    const char* noted = capturing_ || pipeDigits_ >= 0 ? at : nextNoted(begin, at, end, colours_);
    bool plain = noted == end || *noted == '\n' || *noted == kEndOfFileMark;
    const char* stop = plain ? noted : byte_scan::firstMarked(begin, noted, end, [](byte_scan::Bytes b) {
        return (b == '\n') | (b == static_cast<unsigned char>(kEndOfFileMark));
    });
    shownEnded_ = stop < end && *stop == kEndOfFileMark;
    std::string_view piece(at, static_cast<std::size_t>(stop - at) + (stop < end && !shownEnded_ ? 1 : 0));
    interpreter_.feed(piece, notes);
    if (!plain) scanLine(piece);
    else if (!piece.empty()) {
        anyShown_ = true;
        lastShown_ = piece.back();
        if (lastShown_ == '\n') endLine();
    }
    return at + piece.size();
}

// Control bytes and, in a file without colours, ANSI sequences, in the lines of a piece (the last
// one, or the only one, perhaps the part of a line read so far).
void FileCheck::scanLine(std::string_view piece) {
    if (piece.empty()) return;
    anyShown_ = true;
    lastShown_ = piece.back();
    for (std::size_t i = 0; i < piece.size(); ++i) {
        // Plain text between: passed over at once, and whole lines of it where no line has begun
        // with something to name at its end.
        if (!capturing_ && pipeDigits_ < 0) {
            const char* from = piece.data() + i;
            const char* end = piece.data() + piece.size();
            std::size_t lines = 0;
            from = controlNames_.empty() ? nextNotedPastLines(piece.data(), from, end, colours_, lines)
                                         : nextNoted(piece.data(), from, end, colours_);
            line_ += static_cast<int>(lines);
            i = static_cast<std::size_t>(from - piece.data());
        }
        if (i == piece.size()) break;
        char c = piece[i];
        auto b = static_cast<unsigned char>(c);
        if (pipeDigits_ >= 0 || c == '|') pipeCode(c);
        if (!capturing_ && b >= 32 && b != 127) continue;  // text: nothing more to note
        if (capturing_) {
            if (b == '\r' || b == '\n') endCapture();
            else if (capture_.size() < AnsiInterpreter::kSequenceHead) capture_ += c;
        }
        if (b == '\n') {
            endLine();
            continue;
        }
        if (actedOnByTerminals(b) && controlNames_.find(hexByte(b)) == std::string::npos)
            controlNames_ += (controlNames_.empty() ? "" : ", ") + hexByte(b);
        if (b == kEscape && !colours_ && sequenceLine_ != line_ && !capturing_) {
            sequenceLine_ = line_;
            capturing_ = true;
            capture_.assign(1, c);
        }
    }
}

// One finding for each line, with its first code: a pipe code left as text, which callers'
// boards show as typed, or as a colour where the board reads the codes itself.
// Called for each bar, and for each byte after one while its digits may come.
void FileCheck::pipeCode(char c) {
    if (pipeDigits_ < 0 || c < '0' || c > '9') {
        pipeDigits_ = c == '|' ? 0 : -1;
        return;
    }
    pipeCode_[1 + pipeDigits_] = c;
    if (++pipeDigits_ < 2) return;
    pipeDigits_ = -1;
    std::string_view code(pipeCode_, kPipeCodeLength);
    if (pipeLine_ == line_ || pipeCodeAt(code, 0) < 0) return;
    pipeLine_ = line_;
    add(line_, FindingKind::pipeCode,
        "the pipe colour code " + std::string(code) +
            " stands as text (post --codes, or codes = pipe, makes such codes colours)");
}

void FileCheck::endLine() {
    flushLine();
    ++line_;
    pipeDigits_ = -1;
}

// One finding for each line, naming its control bytes.
void FileCheck::flushLine() {
    if (capturing_) endCapture();
    if (controlNames_.empty()) return;
    add(line_, FindingKind::controlByte, "control bytes that callers' terminals act on: " + controlNames_);
    controlNames_.clear();
}

// One finding for each line of a file without colours, with its first sequence.
void FileCheck::endCapture() {
    capturing_ = false;
    std::size_t length = sequenceLength(capture_);
    add(sequenceLine_, FindingKind::ansiInPlain,
        "the ANSI sequence " + shownSequence(std::string_view(capture_).substr(0, length), length) +
            " in the " + std::string(format_.shownName()) + " file: callers without ANSI see it as text");
}

void FileCheck::finish() {
    Notes notes(*this);
    interpreter_.finish(notes);
    flushLine();
    std::size_t shown = interpreter_.offset();
    if (shownEnded_ && total_ > shown + 1)
        add(line_, FindingKind::endOfFileMark,
            "a byte 26 (end of file) with " + std::to_string(total_ - shown - 1) +
                " more bytes after it: callers see none of them, and publishing drops them");
    if (anyShown_ && lastShown_ != '\n') add(line_, FindingKind::noLineEnd, "the last line has no line end");
}

namespace {

// Thrown where the quick reading of the files stops: there is something to tell, or the reading in
// step turns back to read a file again from its start.
struct SomethingToTell {};

// A file's bytes handed to its check as they are read, straight through.
class CheckedReading : public ByteSource {
public:
    CheckedReading(ByteSource& bytes, FileCheck& check) : bytes_(bytes), check_(check) {}

    std::size_t read(char* buffer, std::size_t count) override {
        std::size_t n = bytes_.read(buffer, count);
        check_.feed(std::string_view(buffer, n));
        at_ += n;
        return n;
    }
    void seek(std::int64_t offset) override {
        if (static_cast<std::size_t>(offset) != at_) throw SomethingToTell{};
    }
    bool takesReadsAtOnce() const override { return bytes_.takesReadsAtOnce(); }
    // Reads what the reading in step left, for the check.
    void readRest() {
        std::vector<char> piece(64 * 1024);
        while (read(piece.data(), piece.size()) > 0) {
        }
    }

private:
    ByteSource& bytes_;
    FileCheck& check_;
    std::size_t at_ = 0;
};

// Most news files have nothing to tell: the files are read at the speed of their bytes (each
// file's bulletins read straight through, its bytes checked as they come), and the bulletins of
// each are the answer. At the first thing to tell that reading stops and gives none: the files
// are then read again, line by line, so that each finding comes in its place.
std::optional<std::vector<int>> bulletinsOfFilesWithNothingToTell(std::span<const CheckedNews> files, NewsTop top) {
    std::deque<FileCheck> checks;
    std::deque<CheckedReading> readings;
    std::deque<LineReader> lines;
    std::vector<SteppedFile> stepped;
    for (const auto& file : files) {
        auto& check = checks.emplace_back(*file.format, [](const NewsFinding&) { throw SomethingToTell{}; }, FileCheck::Order::any);
        lines.emplace_back(readings.emplace_back(*file.bytes, check));
        stepped.push_back({file.format->id(), file.name, file.missing, &lines.back()});
    }
    try {
        auto end = readInStep(stepped, {top, false}, [](const BulletinRow& row) {
            if (!row.differences.empty()) throw SomethingToTell{};
            return true;
        });
        for (auto& reading : readings) reading.readRest();
        for (auto& check : checks) check.finish();
        return end.bulletins;
    } catch (const SomethingToTell&) {
        return std::nullopt;
    } catch (const PlatformError&) {
        return std::nullopt;  // the careful reading meets it again, after what comes before it
    }
}

}  // namespace

std::vector<int> checkNewsSources(std::span<const CheckedNews> files, NewsTop top, const FindingSink& sink) {
    if (auto bulletins = bulletinsOfFilesWithNothingToTell(files, top)) return *bulletins;
    for (const auto& file : files) file.bytes->seek(0);
    std::deque<FileCheck> checks;  // kept in place: the readers feed them
    std::deque<LineReader> lines;
    std::vector<SteppedFile> stepped;
    for (const auto& file : files) {
        auto& check = checks.emplace_back(*file.format, sink);
        lines.emplace_back(*file.bytes, [&check](std::string_view bytes) { check.feed(bytes); });
        stepped.push_back({file.format->id(), file.name, file.missing, &lines.back()});
    }
    auto end = readInStep(stepped, {top, false}, [&](const BulletinRow& row) {
        for (const auto& finding : row.differences) sink(finding);
        return true;
    });
    for (auto& l : lines) l.drain();
    for (auto& c : checks) c.finish();
    return end.bulletins;
}

std::vector<NewsFinding> checkNewsFiles(std::span<const NewsFileBytes> files, NewsTop top) {
    std::vector<NewsFinding> findings;
    std::deque<MemoryBytes> bytes;
    std::vector<CheckedNews> checked;
    for (const auto& file : files) {
        bytes.emplace_back(file.bytes);
        checked.push_back({file.format, &bytes.back(), std::string("the ") + file.format->shownName() + " file", false});
    }
    checkNewsSources(checked, top, [&](const NewsFinding& f) { findings.push_back(f); });
    return findings;
}

std::vector<NewsFinding> checkNewsFile(const NewsFormat& format, std::string_view bytes) {
    NewsFileBytes file{&format, bytes};
    return checkNewsFiles(std::span(&file, 1));
}

}  // namespace dezidu
