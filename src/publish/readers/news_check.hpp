// The health check of the two news files: what callers would see wrong in them, and what would
// trip Dezidu's own handling of them, each finding with its line.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "publish/readers/bulletin_index.hpp"

namespace dezidu {

enum class NewsFile { plain, ansi, both };

struct NewsFinding {
    NewsFile file = NewsFile::plain;
    int line = 0;      // from 1; for a finding about both files, the plain file's line
    int ansiLine = 0;  // for a finding about both files, the ANSI file's line
    std::string kind;     // a fixed name for scripts: "wide-line", "control-byte", ...
    std::string message;  // in words (CP437, as the files hold their text)
    friend bool operator==(const NewsFinding&, const NewsFinding&) = default;
};

// Every finding in both files, the comparison of their bulletins first, then each file's own
// findings in the order of its lines:
//   bulletin-count, bulletin-subject, bulletin-date  the two files hold different bulletins
//   wide-line         a line reaches column 80, so callers' terminals wrap it (exactly 80
//                     columns followed by a line end shows an extra empty row)
//   control-byte      bytes callers' terminals act on, other than CR, LF, TAB and ESC
//   skipped-sequence  an ANSI sequence callers' terminals do not share (ANSI file)
//   end-of-file-mark  a byte 26 with more after it: callers see nothing past it, and Dezidu's
//                     own publishing drops the rest
//   no-line-end       the last line has no line end
//   ansi-in-plain     ANSI sequences in the plain file, which callers see as text
// With `top` the head, the bulletins are compared below each file's head (see bulletin_index.hpp).
std::vector<NewsFinding> checkNewsFiles(std::string_view plain, std::string_view ansi,
                                        NewsTop top = NewsTop::bulletins);

// The findings of one file on its own (when both settings name one file, it is the ANSI one).
std::vector<NewsFinding> checkNewsFile(NewsFile which, std::string_view bytes);

}  // namespace dezidu
