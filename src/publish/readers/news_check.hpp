// The health check of the news files: what callers would see wrong in them, and what would trip
// Dezidu's own handling of them, each finding with its line. The files are read all at a time,
// and each finding is handed on as it is found: the check holds a few lines of each file (and a
// read buffer), whatever their size or content.
#pragma once

#include <functional>
#include <span>
#include <string_view>
#include <vector>

#include "publish/news_format.hpp"
#include "publish/readers/ansi_screen.hpp"
#include "publish/readers/bulletin_index.hpp"
#include "publish/readers/news_finding.hpp"

namespace dezidu {

class ByteSource;

using FindingSink = std::function<void(const NewsFinding&)>;

// One file's own findings, from its bytes handed in order:
//   wide-line         a line reaches column 80, so callers' terminals wrap it (exactly 80
//                     columns followed by a line end shows an extra empty row)
//   control-byte      bytes callers' terminals act on, other than CR, LF, TAB and ESC
//   skipped-sequence  an ANSI sequence callers' terminals do not share (a format with colours)
//   end-of-file-mark  a byte 26 with more after it: callers see nothing past it, and Dezidu's
//                     own publishing drops the rest
//   no-line-end       the last line has no line end
//   ansi-in-plain     ANSI sequences in a format without colours, which callers see as text
//   pipe-code         a pipe colour code (|00-|23) left as text: callers see it as typed, or
//                     as a colour on a board that reads such codes itself
class FileCheck {
public:
    // In line order, the findings of a line come before those of the next, as the bytes are fed;
    // else those of the bytes fed at once come in any order (for a caller that asks only whether
    // there are any), and long pieces are checked faster.
    enum class Order : bool { lines, any };
    FileCheck(const NewsFormat& format, FindingSink sink, Order order = Order::lines);
    FileCheck(const FileCheck&) = delete;
    FileCheck& operator=(const FileCheck&) = delete;

    void feed(std::string_view bytes);
    void finish();

private:
    class Notes;
    void add(int line, FindingKind kind, std::string message);
    const char* takeLine(const char* begin, const char* at, const char* end, AnsiListener& notes);
    void scanLine(std::string_view piece);
    void endLine();
    void flushLine();
    void endCapture();
    void pipeCode(char c);

    const NewsFormat& format_;
    FindingSink sink_;
    AnsiInterpreter interpreter_;
    std::size_t total_ = 0;
    bool shownEnded_ = false;  // a byte 26 came
    int line_ = 1;
    int lastWideLine_ = 0;
    std::string controlNames_;  // of the current line
    char lastShown_ = '\n';
    bool anyShown_ = false;
    int sequenceLine_ = 0;  // the last line whose ANSI sequence in a file without colours is told
    std::string capture_;   // that sequence, while it is read
    bool capturing_ = false;
    int pipeDigits_ = -1;           // of a pipe code being read: digits after its bar; -1: none
    char pipeCode_[3] = {'|', 0, 0};
    int pipeLine_ = 0;              // the last line whose pipe code is told
    bool colours_;                  // the format carries colours
    Order order_;
};

// The news file of one format, to check.
struct CheckedNews {
    const NewsFormat* format = nullptr;
    ByteSource* bytes = nullptr;
    std::string name;  // as findings name it (CP437, shown)
    bool missing = false;
};

// The files, read once in step: the comparison of each file's bulletins with the first file's
// (bulletin-count, bulletin-subject, bulletin-date, bulletin-body) and each block that does not
// close (unclosed-bulletin) as they are read, and each file's own findings as its bytes are read.
// With `top` the head, the bulletins are compared below each file's head (see bulletin_index.hpp).
// Files with nothing to tell are read once, straight through; where there is something, they are
// read again from the start (`bytes` seek to 0), line by line, so that the findings come in the
// order of the lines read in step. Gives the bulletins of each file.
std::vector<int> checkNewsSources(std::span<const CheckedNews> files, NewsTop top, const FindingSink& sink);

// The bytes of the news file of one format, held in memory.
struct NewsFileBytes {
    const NewsFormat* format = nullptr;
    std::string_view bytes;
};

// The same on files held in memory, the findings gathered; and one file on its own (when two
// settings name one file, it is checked in the format listed later).
std::vector<NewsFinding> checkNewsFiles(std::span<const NewsFileBytes> files, NewsTop top = NewsTop::bulletins);
std::vector<NewsFinding> checkNewsFile(const NewsFormat& format, std::string_view bytes);

}  // namespace dezidu
