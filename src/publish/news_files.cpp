#include "publish/news_files.hpp"

#include "config/settings.hpp"
#include "platform/files/file_lookup.hpp"
#include "platform/machine/platform.hpp"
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

    BuildFiles(Files& f, const std::string& newsPath, const char* workFile)
        : files(f),
          previousNews(f.open(newsPath, FileMode::input)),
          body(f.open(kBodyFileName, FileMode::input)),
          built(f.open(workFile, FileMode::output)) {}

    void close() {
        files.close(previousNews);
        files.close(body);
        files.close(built);
    }
};

// Replaces `newsPath` in one step with `workFile`, byte for byte: a divider may be any key, so the
// built lines can hold an end-of-file mark or a lone CR, which a copy by lines would cut or split.
void replaceWith(Files& files, const std::string& newsPath, const char* workFile) {
    int from = files.open(workFile, FileMode::input);
    int to = files.open(newsPath, FileMode::replace);
    files.copyBytes(from, to);
    files.close(from);
    files.close(to);
}

}  // namespace

std::string dividerLine(std::string_view firstUnit, std::string_view secondUnit) {
    std::string line;
    line.reserve((kDividerPositions / 2 + 1) * firstUnit.size() + kDividerPositions / 2 * secondUnit.size());
    for (int position = 1; position <= kDividerPositions; ++position) line += position % 2 == 1 ? firstUnit : secondUnit;
    return line;
}

void buildAsciiNews(Platform& machine, const Settings& settings, const std::string& subject) {
    refuseWorkingFileAsNewsPath(machine, settings.asciiPath);
    auto& files = machine.files;
    auto divider = dividerLine(settings.divider1, settings.divider2);
    createWhenMissing(files, settings.asciiPath);
    BuildFiles f(files, settings.asciiPath, kAsciiWorkFileName);
    files.writeLine(f.built, divider);
    files.writeLineEnd(f.built);
    files.writeLine(f.built, "Subject : " + subject);
    files.writeLine(f.built, "Date    : " + formatDate(machine.today()));
    files.writeLineEnd(f.built);
    files.copyLines(f.body, f.built);
    files.writeLineEnd(f.built);
    files.writeLine(f.built, kFooterText);
    files.copyLines(f.previousNews, f.built);
    f.close();
}

void buildAnsiNews(Platform& machine, const Settings& settings, const std::string& subject) {
    refuseWorkingFileAsNewsPath(machine, settings.ansiPath);
    auto& files = machine.files;
    std::string firstUnit = std::string(colourEntry(settings.divider1Colour)) + settings.divider1;
    std::string secondUnit = std::string(colourEntry(settings.divider2Colour)) + settings.divider2;
    auto divider = dividerLine(firstUnit, secondUnit);
    createWhenMissing(files, settings.ansiPath);
    BuildFiles f(files, settings.ansiPath, kAnsiWorkFileName);
    std::string white(ColourTable[kWhite]), lightGreen(ColourTable[kLightGreen]);
    files.writeLine(f.built, divider);
    files.writeLineEnd(f.built);
    files.writeLine(f.built, white + "Subject : " + lightGreen + subject);
    files.writeLine(f.built, white + "Date    : " + lightGreen + formatDate(machine.today()));
    files.writeLineEnd(f.built);
    // The editor always saves at least one line, so the first one is read without a test.
    files.writeLine(f.built, std::string(colourEntry(settings.textColour)) + files.readLine(f.body));
    files.copyLines(f.body, f.built);
    files.writeLineEnd(f.built);
    files.writeLine(f.built, std::string(ColourTable[kYellow]) + std::string(kFooterText));
    files.copyLines(f.previousNews, f.built);
    f.close();
}

void putNewsFilesInPlace(Platform& machine, const Settings& settings) {
    auto& files = machine.files;
    refuseWorkingFileAsNewsPath(machine, settings.asciiPath);
    refuseWorkingFileAsNewsPath(machine, settings.ansiPath);
    files.kill(kBodyFileName);
    // One file named twice ends up with the coloured content; it is written only once.
    if (!sameFile(machine, settings.asciiPath, settings.ansiPath))
        replaceWith(files, settings.asciiPath, kAsciiWorkFileName);
    replaceWith(files, settings.ansiPath, kAnsiWorkFileName);
    files.kill(kAsciiWorkFileName);
    files.kill(kAnsiWorkFileName);
}

}  // namespace dezidu
