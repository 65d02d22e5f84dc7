#include "publish/readers/news_check.hpp"

#include <algorithm>
#include <cstdio>

#include "platform/files/files.hpp"
#include "publish/readers/ansi_screen.hpp"
#include "publish/readers/bulletin_index.hpp"
#include "publish/readers/pipe_code_form.hpp"

namespace dezidu {

namespace {

constexpr std::size_t kLongestShownSequence = 24;

// The line of each offset: the starts of the lines, found once.
class LineNumbers {
public:
    explicit LineNumbers(std::string_view bytes) {
        starts_.push_back(0);
        for (std::size_t i = 0; i < bytes.size(); ++i)
            if (bytes[i] == '\n') starts_.push_back(i + 1);
    }
    int lineOf(std::size_t offset) const {
        return static_cast<int>(std::upper_bound(starts_.begin(), starts_.end(), offset) - starts_.begin());
    }

private:
    std::vector<std::size_t> starts_;
};

std::string hexByte(unsigned char b) {
    char text[8];
    std::snprintf(text, sizeof text, "0x%02X", b);
    return text;
}

// A sequence as the sysop can read it: ESC by name, other control bytes in hex, cut when long.
std::string shownSequence(std::string_view sequence) {
    std::string shown;
    for (unsigned char b : sequence.substr(0, kLongestShownSequence)) {
        if (b == 27) shown += "ESC";
        else if (b < 32 || b == 127) shown += "\\x" + hexByte(b).substr(2);
        else shown += static_cast<char>(b);
    }
    if (sequence.size() > kLongestShownSequence) shown += "...";
    return shown;
}

bool actedOnByTerminals(unsigned char b) {
    return (b < 32 || b == 127) && b != '\t' && b != '\n' && b != '\r' && b != 27 && b != kEndOfFileMark;
}

class FileChecker {
public:
    FileChecker(const NewsFormat& format, std::string_view bytes) : format_(format), bytes_(bytes), lines_(bytes) {}

    std::vector<NewsFinding> run() {
        auto picture = drawAnsi(bytes_, {.sequences = format_.carriesColours()});
        std::string_view shown = bytes_.substr(0, picture.shownLength);
        wideLines(picture);
        controlBytes(shown);
        if (!format_.carriesColours()) sequencesInPlainFile(shown);
        else skippedSequences(picture);
        endOfFileMark(picture);
        lastLineEnd(shown);
        pipeCodes(shown);
        std::stable_sort(findings_.begin(), findings_.end(),
                         [](const NewsFinding& a, const NewsFinding& b) { return a.line < b.line; });
        return std::move(findings_);
    }

private:
    void add(std::size_t offset, const char* kind, std::string message) {
        findings_.push_back({format_.id(), lines_.lineOf(offset), 0, kind, std::move(message), std::nullopt});
    }

    void wideLines(const AnsiPicture& picture) {
        int last = 0;
        for (auto offset : picture.lastColumnGlyphs) {
            int line = lines_.lineOf(offset);
            if (line == last) continue;
            last = line;
            add(offset, "wide-line",
                "the line reaches column 80, so callers' terminals wrap it there (a line of exactly 80 "
                "columns shows an extra empty row)");
        }
    }

    // One finding for each line, naming its control bytes.
    void controlBytes(std::string_view shown) {
        int line = 0;
        std::string named;
        std::size_t first = 0;
        auto flush = [&] {
            if (!named.empty()) add(first, "control-byte", "control bytes that callers' terminals act on: " + named);
            named.clear();
        };
        for (std::size_t i = 0; i < shown.size(); ++i) {
            auto b = static_cast<unsigned char>(shown[i]);
            if (!actedOnByTerminals(b)) continue;
            if (int at = lines_.lineOf(i); at != line) {
                flush();
                line = at;
                first = i;
            }
            std::string name = hexByte(b);
            if (named.find(name) == std::string::npos) named += (named.empty() ? "" : ", ") + name;
        }
        flush();
    }

    // One finding for each line, with its first code: a pipe code left as text, which callers'
    // boards show as typed, or as a colour where the board reads the codes itself.
    void pipeCodes(std::string_view shown) {
        int line = 0;
        for (std::size_t i = 0; i < shown.size(); ++i) {
            if (pipeCodeAt(shown, i) < 0) continue;
            if (int at = lines_.lineOf(i); at != line) {
                line = at;
                add(i, "pipe-code",
                    "the pipe colour code " + std::string(shown.substr(i, kPipeCodeLength)) +
                        " stands as text (post --codes, or codes = pipe, makes such codes colours)");
            }
        }
    }

    void skippedSequences(const AnsiPicture& picture) {
        for (const auto& s : picture.skipped)
            add(s.offset, "skipped-sequence",
                "the sequence " + shownSequence(bytes_.substr(s.offset, s.length)) +
                    " is not one that callers' terminals share; the viewer skips it");
    }

    // One finding for each line, with its first sequence.
    void sequencesInPlainFile(std::string_view shown) {
        int line = 0;
        for (std::size_t at = shown.find('\x1b'); at != std::string_view::npos; at = shown.find('\x1b', at + 1)) {
            if (lines_.lineOf(at) == line) continue;
            line = lines_.lineOf(at);
            std::size_t end = shown.find_first_of("\r\n", at);
            std::string_view rest = shown.substr(at, end == std::string_view::npos ? std::string_view::npos : end - at);
            std::size_t length = sequenceLength(rest);
            add(at, "ansi-in-plain",
                "the ANSI sequence " + shownSequence(rest.substr(0, length)) +
                    " in the " + format_.shownName() + " file: callers without ANSI see it as text");
        }
    }

    // The length of the escape sequence at the start of `text`.
    static std::size_t sequenceLength(std::string_view text) {
        std::size_t i = 1;
        if (text.size() > 1 && text[1] == '[') {
            for (i = 2; i < text.size() && static_cast<unsigned char>(text[i]) >= 0x20 &&
                        static_cast<unsigned char>(text[i]) <= 0x3F;
                 ++i) {
            }
            if (i < text.size() && static_cast<unsigned char>(text[i]) >= 0x40 && static_cast<unsigned char>(text[i]) <= 0x7E) ++i;
        } else {
            while (i < text.size() && text[i] >= 0x20 && text[i] <= 0x2F) ++i;
            if (i < text.size() && text[i] >= 0x30 && text[i] <= 0x7E) ++i;
        }
        return i;
    }

    void endOfFileMark(const AnsiPicture& picture) {
        std::size_t after = bytes_.size() - std::min(bytes_.size(), picture.shownLength + 1);
        if (picture.shownLength >= bytes_.size() || after == 0) return;
        add(picture.shownLength, "end-of-file-mark",
            "a byte 26 (end of file) with " + std::to_string(after) +
                " more bytes after it: callers see none of them, and publishing drops them");
    }

    void lastLineEnd(std::string_view shown) {
        if (shown.empty() || shown.back() == '\n') return;
        add(shown.size() - 1, "no-line-end", "the last line has no line end");
    }

    const NewsFormat& format_;
    std::string_view bytes_;
    LineNumbers lines_;
    std::vector<NewsFinding> findings_;
};

std::string quoted(const std::string& text) { return "\"" + text + "\""; }

// A finding about two files: `first`'s line and `other`'s.
NewsFinding bothFiles(const NewsFileBytes& first, int line, const NewsFileBytes& other, int otherLine, const char* kind,
                      std::string message) {
    return {first.format->id(), line, otherLine, kind, std::move(message), other.format->id()};
}

void compareBulletins(const NewsFileBytes& first, const NewsFileBytes& other, NewsTop top,
                      std::vector<NewsFinding>& findings) {
    auto p = first.format->readBulletins(first.bytes, top).bulletins;
    auto a = other.format->readBulletins(other.bytes, top).bulletins;
    std::string inFirst = std::string(" in the ") + first.format->shownName() + " file";
    std::string inOther = std::string(" in the ") + other.format->shownName() + " file";
    if (p.size() != a.size())
        findings.push_back(bothFiles(first, 0, other, 0, "bulletin-count",
                                     std::string("the ") + first.format->shownName() + " file holds " +
                                         std::to_string(p.size()) + " bulletins, the " + other.format->shownName() +
                                         " file " + std::to_string(a.size())));
    for (std::size_t i = 0; i < std::min(p.size(), a.size()); ++i) {
        std::string which = "bulletin " + std::to_string(i + 1);
        if (p[i].subject != a[i].subject)
            findings.push_back(bothFiles(first, p[i].firstLine + 2, other, a[i].firstLine + 2, "bulletin-subject",
                                         which + " has the subject " + quoted(p[i].subject) + inFirst + " and " +
                                             quoted(a[i].subject) + inOther));
        if (p[i].date != a[i].date)
            findings.push_back(bothFiles(first, p[i].firstLine + 3, other, a[i].firstLine + 3, "bulletin-date",
                                         which + " is dated " + formatDate(p[i].date) + inFirst + " and " +
                                             formatDate(a[i].date) + inOther));
    }
}

}  // namespace

std::vector<NewsFinding> checkNewsFile(const NewsFormat& format, std::string_view bytes) {
    return FileChecker(format, bytes).run();
}

std::vector<NewsFinding> checkNewsFiles(std::span<const NewsFileBytes> files, NewsTop top) {
    std::vector<NewsFinding> findings;
    for (std::size_t i = 1; i < files.size(); ++i) compareBulletins(files.front(), files[i], top, findings);
    for (const auto& file : files)
        for (auto& f : checkNewsFile(*file.format, file.bytes)) findings.push_back(std::move(f));
    return findings;
}

}  // namespace dezidu
