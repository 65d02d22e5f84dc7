#include "publish/news_files.hpp"

#include "config/settings.hpp"
#include "platform/files/file_lookup.hpp"
#include "platform/files/file_system.hpp"
#include "platform/files/files.hpp"
#include "platform/base/platform_error.hpp"
#include "platform/machine/calendar_date.hpp"
#include "platform/machine/pc_colours.hpp"
#include "publish/colour_table.hpp"
#include "publish/readers/bulletin_index.hpp"
#include "publish/readers/line_reader.hpp"
#include "publish/readers/news_source.hpp"
#include "publish/pipe_codes.hpp"

namespace dezidu {

namespace {


// The files one build reads and writes besides the body, opened in the order the build needs
// them. A news file that the directory search does not find reads as one empty line, the content
// it is first made with; it is not created before the new one is put in place. The working file is new,
// readable by its owner only (it holds the old news, which others may not be allowed to read),
// and may go on to the disk while it is built, so that syncing it before it is put in place is quick.
// The bytes of the head above the bulletins of the news file at `newsPath` (see
// bulletin_index.hpp), read as a stream: its lines up to the first heading, not the whole file.
std::size_t headLengthOf(Files& files, const std::string& newsPath) {
    auto file = openNewsFile(files.fileSystem(), files.hostPath(newsPath), newsPath);
    LineReader lines(*file);
    BulletinScanner scanner(lines, NewsTop::head);
    scanner.next();
    return scanner.headLength();
}

struct BuildFiles {
    Files& files;
    int previousNews;  // 0: none yet
    int built;

    BuildFiles(Files& f, const std::string& newsPath, const std::string& workFile, bool sendOnToDisk)
        : files(f),
          previousNews(fileExists(f, newsPath) ? f.open(newsPath, FileMode::input) : 0),
          built(f.open(workFile, FileMode::newFile)) {
        if (sendOnToDisk) f.writeBackAsWritten(built);
    }

    // With head = keep: the head of the old news (see bulletin_index.hpp), byte for byte, ended
    // by a line end if it has none, so that the new bulletin goes right below it.
    void copyHead(const std::string& newsPath) {
        if (!previousNews) return;
        auto head = files.readBytes(previousNews, headLengthOf(files, newsPath));
        files.write(built, head);
        copy.oldFrom = static_cast<std::int64_t>(head.size());
        copy.newFrom = copy.oldFrom;
        if (!head.empty() && head.back() != '\n') {
            files.writeLineEnd(built);
            copy.newFrom += 2;
        }
    }

    void write(std::string_view text) {
        files.write(built, text);
        copy.newFrom += static_cast<std::int64_t>(text.size());
    }

    // The rest of the old news, and what the file read was once it was read.
    void copyPreviousNews(const std::function<void(std::int64_t, std::int64_t)>& copied) {
        if (previousNews && copied) {
            auto total = files.length(previousNews);
            copy.unchanged = files.copyLines(previousNews, built, [&](std::int64_t done) { copied(done, total); });
        } else if (previousNews) {
            copy.unchanged = files.copyLines(previousNews, built);
        } else {
            files.writeLineEnd(built);
        }
        if (!copy.unchanged) return;
        auto st = files.status(previousNews);
        copy.device = st.device;
        copy.inode = st.inode;
        copy.size = st.size;
        copy.modified = st.modified;
    }

    OldNewsCopy copy;

    void close() {
        if (previousNews) files.close(previousNews);
        files.close(built);
    }
};

// The colour sequences of a format: none in a format that carries no colours.
struct NewsColours {
    bool on;
    std::string_view entry(int colour) const { return on ? ColourTable[colour] : std::string_view{}; }
    std::string_view setting(std::string_view colourSetting) const {
        return on ? colourEntry(colourSetting) : std::string_view{};
    }
};

std::string joined(std::initializer_list<std::string_view> pieces) {
    std::string text;
    for (auto piece : pieces) text += piece;
    return text;
}

}  // namespace

std::string dividerLine(std::string_view firstUnit, std::string_view secondUnit) {
    std::string line;
    line.reserve((kDividerPositions / 2 + 1) * firstUnit.size() + kDividerPositions / 2 * secondUnit.size());
    for (int position = 1; position <= kDividerPositions; ++position) line += position % 2 == 1 ? firstUnit : secondUnit;
    return line;
}

BulletinHeading headingFor(std::string subject, const CalendarDate& date) { return {std::move(subject), formatDate(date)}; }

std::vector<std::string> readBodyLines(Files& files, const std::string& bodyFile) {
    std::vector<std::string> lines;
    int body = files.open(bodyFile, FileMode::input);
    while (!files.atEnd(body)) lines.push_back(files.readLine(body));
    files.close(body);
    return lines;
}

std::vector<std::string> bodyLinesOf(std::string_view saved) {
    saved = saved.substr(0, saved.find(kEndOfFileMark));
    std::vector<std::string> lines;
    std::size_t at = 0;
    while (at < saved.size()) {
        auto cr = saved.find('\r', at);
        if (cr == std::string_view::npos) {
            lines.emplace_back(saved.substr(at));
            break;
        }
        lines.emplace_back(saved.substr(at, cr - at));
        at = cr + 1;
        if (at < saved.size() && saved[at] == '\n') ++at;
    }
    return lines;
}

std::string bulletinBlock(const NewsFormat& format, const Settings& settings, const BulletinHeading& heading,
                          const std::vector<std::string>& body, BodyForm form) {
    NewsColours colours{format.carriesColours()};
    auto divider = dividerLine(joined({colours.setting(settings.divider1Colour), settings.divider1}),
                               joined({colours.setting(settings.divider2Colour), settings.divider2}));
    PipeColours pipeColours;
    auto bodyLine = [&](const std::string& line) {
        if (!form.pipeCodes) return line;
        return colours.on ? pipeColours.coloured(line) : withoutPipeCodes(line);
    };
    std::string block;
    auto line = [&](std::string_view text) {
        block += text;
        block += "\r\n";
    };
    line(divider);
    line("");
    line(joined({colours.entry(kWhite), kSubjectLabel, colours.entry(kLightGreen), heading.subject}));
    line(joined({colours.entry(kWhite), kDateLabel, colours.entry(kLightGreen), heading.date}));
    line("");
    std::size_t first = 0;
    if (colours.on) {
        // The text colour goes in front of the first body line.
        line(joined({colours.setting(settings.textColour), body.empty() ? std::string() : bodyLine(body[0])}));
        first = 1;
    }
    for (std::size_t i = first; i < body.size(); ++i) line(bodyLine(body[i]));
    line("");
    line(joined({colours.entry(kYellow), kFooterText}));
    return block;
}

void buildNews(Files& files, const NewsFormat& format, const Settings& settings, const BulletinHeading& heading,
               const NewsWriting& writing) {
    auto body = readBodyLines(files, writing.bodyFile);
    // The first line goes behind the text colour, read without a test: the editor always saves one.
    if (format.carriesColours() && body.empty())
        throw PlatformError(err::inputPastEnd, "read past the end of " + writing.bodyFile);
    auto block = bulletinBlock(format, settings, heading, body, writing.form);
    const auto& oldNews = writing.oldNews.empty() ? format.newsPath(settings) : writing.oldNews;
    BuildFiles f(files, oldNews, writing.workFile, writing.sendOnToDisk);
    if (settings.keepHead) f.copyHead(oldNews);
    f.write(block);
    f.copyPreviousNews(writing.copied);
    f.close();
    if (writing.copyTold) *writing.copyTold = f.copy;
}

}  // namespace dezidu
