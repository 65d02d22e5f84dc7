// Bringing the news files back in step from one of them, the source: each bulletin of the source
// that another file lacks, or holds otherwise, is written into that file again (in its own format:
// with the colours of the settings, or with the colour sequences taken out), in the same order and
// with the same date; a bulletin that only the other file holds is taken out of it, and text there
// that cannot be read as bulletins (a block that does not close, or text that is none with
// bulletins below it) is replaced. Bulletins that agree
// are kept byte for byte, and the text written by hand below the bulletins (and, with head = keep,
// the head above them) stays as it is in each file. A missing file is made, as a first post
// makes it.
#pragma once

#include <stdexcept>
#include <string>
#include <vector>

#include "platform/machine/calendar_date.hpp"
#include "publish/news_format.hpp"
#include "publish/update/news_update.hpp"

namespace dezidu {

class Files;
struct Settings;

// One change that a repair makes in a file other than the source.
struct RepairStep {
    enum class Kind {
        written,    // a bulletin the file lacked
        rewritten,  // a bulletin the file holds otherwise (same subject and date): replaced
        takenOut,   // a bulletin the source does not hold
        replaced,   // text that cannot be read as bulletins, lines `line` to `lastLine`
    };
    Kind kind = Kind::written;
    const NewsFormat* format = nullptr;  // of the file changed
    int number = 0;  // the source's bulletin (written, rewritten), from 1
    std::string subject;  // CP437
    CalendarDate date;
    int line = 0;      // in the file changed, before the repair (rewritten, takenOut, replaced)
    int lastLine = 0;  // replaced
};

struct RepairPlan {
    std::vector<RepairStep> steps;  // file by file in the order of the formats, each from its top
    bool oneFile = false;           // the settings name a single file for all formats
    std::vector<const NewsFormat*> created;  // files that do not exist yet, made by the repair
};

// The source cannot be repaired from (it is missing, a bulletin of it does not close, or it holds
// bulletins below text that is none): what() says why and what to do, in words (UTF-8).
class RepairRefused : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// What repairing from `source` would change; nothing is written. A file that cannot be read
// throws PlatformError.
RepairPlan planRepair(Files& files, NewsFormats formats, const Settings& settings, const NewsFormat& source);

// Repairs the news files from `source` in one update of all of them (see news_update.hpp) and
// gives what was changed; with nothing to change, nothing is written. A failure throws
// PlatformError (or RepairRefused) and leaves the news files as they were.
RepairPlan repairNewsFiles(Files& files, NewsFormats formats, const Settings& settings, const NewsFormat& source,
                           const NewsUpdateOptions& options);

}  // namespace dezidu
