// A format of the news files: each format is one news file of the settings, written by every
// update and read back by the list, the check and the viewer. The formats themselves (one file
// pair each, as plain_format.*) and their list (news_formats.hpp) lie at the top of publish; the
// update and the readers below know a format only through this interface, and take the list
// from whoever calls them. The web page and the feed are formats made from the ANSI news.
#pragma once

#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace dezidu {

class Files;
struct BulletinHeading;
struct BulletinIndex;
enum class NewsTop;
struct Settings;

enum class NewsFormatId { plain, ansi, page, feed };

// How the body's text is written into the news files.
struct BodyForm {
    bool pipeCodes = false;  // |00-|23 are colours (see pipe_codes.hpp); otherwise text
};

// What a writer tells of its copy of the old news: whether every byte of the old news file from
// `oldFrom` to its end went unchanged into the working file from `newFrom` to its end, read from
// one open file that was, once the copy was done, the file of these numbers. Nothing told: not.
struct OldNewsCopy {
    bool unchanged = false;
    std::int64_t oldFrom = 0, newFrom = 0;
    std::uint64_t device = 0, inode = 0;
    std::int64_t size = 0, modified = 0;
};

// How one bulletin is written into a format's working file.
struct NewsWriting {
    std::string bodyFile;   // the body, as the editor saved it
    std::string workFile;   // the working file, which must not exist yet
    // The news file to read the old news from, as the update worked it out under its lock; empty:
    // the format's news path of the settings.
    std::string oldNews;
    bool sendOnToDisk = true;  // see Files::writeBackAsWritten
    // Told how much of the old news is copied: bytes so far, and in all.
    std::function<void(std::int64_t done, std::int64_t total)> copied;
    BodyForm form;
    // For an output made from another format (see madeFrom): the news file of that format which
    // the update replaces (host path; "" none). oldNews is then the output's own file.
    std::string oldSource;
    // Where given, the writer tells how it copied the old news (a news file's writer), or is told
    // how the source's writer copied it (an output's).
    OldNewsCopy* copyTold = nullptr;
    const OldNewsCopy* sourceCopy = nullptr;
};

class NewsFormat {
public:
    virtual ~NewsFormat() = default;

    virtual NewsFormatId id() const = 0;
    // The format's word for scripts and findings: "plain", "ansi".
    virtual const char* name() const = 0;
    // Its word in messages ("the plain file", "the ANSI news file") and its progress title.
    virtual const char* shownName() const = 0;
    virtual const char* title() const = 0;
    // The setting that names its news file.
    virtual const std::string& newsPath(const Settings& settings) const = 0;
    // Its working file in the working folder while an update builds it, and the fixed short name
    // of its new file beside the news file before that is renamed over the news file.
    virtual const char* workFileName() const = 0;
    virtual const char* newFileName() const = 0;
    // Whether its file carries ANSI sequences that callers' terminals act on: the readers then
    // interpret them; in a file without, a sequence is a fault.
    virtual bool carriesColours() const = 0;

    // Writes the bulletin on top of the format's news file into the working file: the block of
    // the bulletin, then the old news (one empty line when there is none yet). The news path is
    // taken as already checked.
    virtual void writeBulletin(Files& files, const Settings& settings, const BulletinHeading& heading,
                               const NewsWriting& writing) const = 0;
    // The bulletins Dezidu wrote on top of a file of this format, or below its head (see
    // bulletin_index.hpp).
    virtual BulletinIndex readBulletins(std::string_view bytes, NewsTop top) const = 0;

    // An output made from the new file of another format (the web page and the feed, from the
    // ANSI news): that format. Such an output holds no bulletins of its own to read back; the
    // update writes it once the news files are written, and puts it in place with them; where
    // its setting is empty there is none. None for a news file.
    virtual const NewsFormat* madeFrom() const { return nullptr; }
    // Writes the output into writing.workFile from `source`, the new file of madeFrom() (a DOS
    // name in the working folder).
    virtual void writeFrom(Files& files, const Settings& settings, const std::string& source,
                           const NewsWriting& writing) const {
        (void)files;
        (void)settings;
        (void)source;
        (void)writing;
    }
};

// The formats an update writes, in the order they are written. When two settings name one
// news file, the format listed later is the one it holds.
using NewsFormats = std::span<const NewsFormat* const>;

// The formats that are news files of their own, in the same order: those made from none.
inline std::vector<const NewsFormat*> newsFilesOf(NewsFormats formats) {
    std::vector<const NewsFormat*> news;
    for (const auto* format : formats)
        if (!format->madeFrom()) news.push_back(format);
    return news;
}

// The formats an update of these settings writes: the news files, and each output made from
// them whose setting names a file.
inline std::vector<const NewsFormat*> formatsInUse(NewsFormats formats, const Settings& settings) {
    std::vector<const NewsFormat*> used;
    for (const auto* format : formats)
        if (!format->madeFrom() || format->newsPath(settings).find_first_not_of(' ') != std::string::npos)
            used.push_back(format);
    return used;
}

}  // namespace dezidu
