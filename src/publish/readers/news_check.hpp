// The health check of the news files: what callers would see wrong in them, and what would trip
// Dezidu's own handling of them, each finding with its line.
#pragma once

#include <string>
#include <string_view>
#include <optional>
#include <span>
#include <vector>

#include "publish/news_format.hpp"
#include "publish/readers/bulletin_index.hpp"

namespace dezidu {

struct NewsFinding {
    NewsFormatId file = NewsFormatId::plain;
    int line = 0;       // from 1; for a finding about two files, the first file's line
    int otherLine = 0;  // for a finding about two files, the other file's line
    std::string kind;     // a fixed name for scripts: "wide-line", "control-byte", ...
    std::string message;  // in words (CP437, as the files hold their text)
    std::optional<NewsFormatId> other;  // the other file of a finding about two files
    friend bool operator==(const NewsFinding&, const NewsFinding&) = default;
};

// The bytes of the news file of one format.
struct NewsFileBytes {
    const NewsFormat* format = nullptr;
    std::string_view bytes;
};

// Every finding in the files, the comparison of each file's bulletins with the first file's first,
// then each file's own findings in the order of its lines:
//   bulletin-count, bulletin-subject, bulletin-date  two files hold different bulletins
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
// With `top` the head, the bulletins are compared below each file's head (see bulletin_index.hpp).
std::vector<NewsFinding> checkNewsFiles(std::span<const NewsFileBytes> files, NewsTop top = NewsTop::bulletins);

// The findings of one file on its own (when two settings name one file, it is checked in the
// format listed later).
std::vector<NewsFinding> checkNewsFile(const NewsFormat& format, std::string_view bytes);

}  // namespace dezidu
