// The health check of the two news files: what callers would see wrong in them, and what would
// trip Dezidu's own handling of them, each finding with its line. The files are read once, both
// at a time, and each finding is handed on as it is found: the check holds a few lines of each
// file, whatever their size or content.
#pragma once

#include <functional>
#include <string_view>
#include <vector>

#include "publish/ansi_screen.hpp"
#include "publish/news_finding.hpp"
#include "publish/news_pair.hpp"

namespace dezidu {

class ByteSource;

using FindingSink = std::function<void(const NewsFinding&)>;

// One file's own findings, from its bytes handed in order:
//   wide-line         a line reaches column 80, so callers' terminals wrap it (exactly 80
//                     columns followed by a line end shows an extra empty row)
//   control-byte      bytes callers' terminals act on, other than CR, LF, TAB and ESC
//   skipped-sequence  an ANSI sequence callers' terminals do not share (ANSI file)
//   end-of-file-mark  a byte 26 with more after it: callers see nothing past it, and Dezidu's
//                     own publishing drops the rest
//   no-line-end       the last line has no line end
//   ansi-in-plain     ANSI sequences in the plain file, which callers see as text
class FileCheck {
public:
    FileCheck(NewsFile which, FindingSink sink);
    FileCheck(const FileCheck&) = delete;
    FileCheck& operator=(const FileCheck&) = delete;

    void feed(std::string_view bytes);
    void finish();

private:
    class Notes;
    void add(int line, FindingKind kind, std::string message);
    void scanLine(std::string_view piece);
    void flushLine();
    void endCapture();

    NewsFile which_;
    FindingSink sink_;
    AnsiInterpreter interpreter_;
    std::size_t total_ = 0;
    bool shownEnded_ = false;  // a byte 26 came
    int line_ = 1;
    int lastWideLine_ = 0;
    std::string controlNames_;  // of the current line
    char lastShown_ = '\n';
    bool anyShown_ = false;
    int sequenceLine_ = 0;   // the last line whose ANSI sequence in the plain file is told
    std::string capture_;    // that sequence, while it is read
    bool capturing_ = false;
};

struct CheckCounts {
    int plainBulletins = 0, ansiBulletins = 0;
};

// Both files, read once in step: the comparison of their bulletins (bulletin-count,
// bulletin-subject, bulletin-date, bulletin-body, unclosed-bulletin) as it is made, and each
// file's own findings as its bytes are read.
CheckCounts checkNewsSources(ByteSource& plain, ByteSource& ansi, const NewsPairNames& names, const FindingSink& sink);

// One file on its own (when both settings name one file, it is the ANSI one): its own findings
// and the bulletins in it that do not close.
int checkNewsSource(NewsFile which, ByteSource& bytes, const FindingSink& sink);

// The same on files held in memory, the findings gathered.
std::vector<NewsFinding> checkNewsFiles(std::string_view plain, std::string_view ansi);
std::vector<NewsFinding> checkNewsFile(NewsFile which, std::string_view bytes);

}  // namespace dezidu
