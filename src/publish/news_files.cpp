#include "publish/news_files.hpp"

#include "config/settings.hpp"
#include "platform/files/file_lookup.hpp"
#include "platform/files/files.hpp"
#include "platform/machine/calendar_date.hpp"
#include "publish/colour_table.hpp"
#include "publish/news_paths.hpp"

namespace dezidu {

namespace {

constexpr int kWhite = 15, kLightGreen = 10, kYellow = 14;

// A news file that the directory search does not find is created with one empty line.
void createWhenMissing(Files& files, const std::string& path) {
    if (fileExists(files, path)) return;
    int number = files.open(path, FileMode::append);
    files.writeLineEnd(number);
    files.close(number);
}

// The files one build reads and writes, opened in the order the build needs them.
struct BuildFiles {
    Files& files;
    int previousNews;
    int body;
    int built;

    BuildFiles(Files& f, const std::string& newsPath, const std::string& bodyFile, const std::string& workFile)
        : files(f),
          previousNews(f.open(newsPath, FileMode::input)),
          body(f.open(bodyFile, FileMode::input)),
          built(f.open(workFile, FileMode::output)) {}

    void close() {
        files.close(previousNews);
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
               const std::string& bodyFile, const std::string& workFile) {
    NewsColours colours{kind == NewsKind::coloured};
    const std::string& newsPath = kind == NewsKind::coloured ? settings.ansiPath : settings.asciiPath;
    auto divider = dividerLine(joined({colours.setting(settings.divider1Colour), settings.divider1}),
                               joined({colours.setting(settings.divider2Colour), settings.divider2}));
    createWhenMissing(files, newsPath);
    BuildFiles f(files, newsPath, bodyFile, workFile);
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
    files.copyLines(f.previousNews, f.built);
    f.close();
}

void buildAsciiNews(Files& files, const Settings& settings, const BulletinHeading& heading) {
    buildNews(files, NewsKind::plain, settings, heading, kBodyFileName, kAsciiWorkFileName);
}

void buildAnsiNews(Files& files, const Settings& settings, const BulletinHeading& heading) {
    buildNews(files, NewsKind::coloured, settings, heading, kBodyFileName, kAnsiWorkFileName);
}

}  // namespace dezidu
