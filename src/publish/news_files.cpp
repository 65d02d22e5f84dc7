#include "publish/news_files.hpp"

#include "config/settings.hpp"
#include "platform/files/file_lookup.hpp"
#include "platform/files/files.hpp"
#include "platform/machine/calendar_date.hpp"
#include "publish/colour_table.hpp"
#include "publish/update/news_paths.hpp"

namespace dezidu {

namespace {

constexpr int kWhite = 15, kLightGreen = 10, kYellow = 14;

// The files one build reads and writes, opened in the order the build needs them. A news file
// that the directory search does not find reads as one empty line, the content it is first
// made with; it is not created before the new one is put in place. The working file is new,
// readable by its owner only (it holds the old news, which others may not be allowed to read),
// and may go on to the disk while it is built, so that syncing it before it is put in place is quick.
struct BuildFiles {
    Files& files;
    int previousNews;  // 0: none yet
    int body;
    int built;

    BuildFiles(Files& f, const std::string& newsPath, const std::string& bodyFile, const std::string& workFile,
               bool sendOnToDisk)
        : files(f),
          previousNews(fileExists(f, newsPath) ? f.open(newsPath, FileMode::input) : 0),
          body(f.open(bodyFile, FileMode::input)),
          built(f.open(workFile, FileMode::newFile)) {
        if (sendOnToDisk) f.writeBackAsWritten(built);
    }

    void copyPreviousNews(const std::function<void(std::int64_t, std::int64_t)>& copied) {
        if (previousNews && copied) {
            auto total = files.length(previousNews);
            files.copyLines(previousNews, built, [&](std::int64_t done) { copied(done, total); });
        } else if (previousNews) {
            files.copyLines(previousNews, built);
        } else {
            files.writeLineEnd(built);
        }
    }

    void close() {
        if (previousNews) files.close(previousNews);
        files.close(body);
        files.close(built);
    }
};

// The colour sequences of one kind of news file: the plain file has none.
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

void buildNews(Files& files, NewsKind kind, const Settings& settings, const BulletinHeading& heading,
               const std::string& bodyFile, const std::string& workFile, bool sendOnToDisk,
               const std::function<void(std::int64_t, std::int64_t)>& copied) {
    NewsColours colours{kind == NewsKind::coloured};
    const std::string& newsPath = kind == NewsKind::coloured ? settings.ansiPath : settings.asciiPath;
    auto divider = dividerLine(joined({colours.setting(settings.divider1Colour), settings.divider1}),
                               joined({colours.setting(settings.divider2Colour), settings.divider2}));
    BuildFiles f(files, newsPath, bodyFile, workFile, sendOnToDisk);
    files.writeLine(f.built, divider);
    files.writeLineEnd(f.built);
    files.writeLine(f.built, joined({colours.entry(kWhite), "Subject : ", colours.entry(kLightGreen), heading.subject}));
    files.writeLine(f.built, joined({colours.entry(kWhite), "Date    : ", colours.entry(kLightGreen), heading.date}));
    files.writeLineEnd(f.built);
    if (colours.on) {
        // The text colour goes in front of the first body line. The editor always saves at least
        // one line, so it is read without a test.
        files.writeLine(f.built, joined({colours.setting(settings.textColour), files.readLine(f.body)}));
    }
    files.copyLines(f.body, f.built);
    files.writeLineEnd(f.built);
    files.writeLine(f.built, joined({colours.entry(kYellow), kFooterText}));
    f.copyPreviousNews(copied);
    f.close();
}

void buildAsciiNews(Files& files, const Settings& settings, const BulletinHeading& heading) {
    buildNews(files, NewsKind::plain, settings, heading, kBodyFileName, kAsciiWorkFileName);
}

void buildAnsiNews(Files& files, const Settings& settings, const BulletinHeading& heading) {
    buildNews(files, NewsKind::coloured, settings, heading, kBodyFileName, kAnsiWorkFileName);
}

}  // namespace dezidu
