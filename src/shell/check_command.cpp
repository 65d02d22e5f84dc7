/*
 * Reads the news files that the settings name under a reading lock, gathers what is wrong with
 * them and with the settings lines, and prints it as text or JSON. All reading is done before the
 * first byte of output, and the printers work from the gathered result alone. A file that two
 * formats name is read once, for the later format, and its bulletin count is copied to the earlier
 * entry. The number of findings of both kinds decides the exit status.
 */
#include "shell/check_command.hpp"

#include <cstdio>
#include <ostream>
#include <vector>

#include "config/settings.hpp"
#include "config/settings_file.hpp"
#include "config/settings_lines.hpp"
#include "platform/files/file_lookup.hpp"
#include "platform/base/platform_error.hpp"
#include "platform/machine/cp437.hpp"
#include "platform/files/file_identity.hpp"
#include "platform/files/files.hpp"
#include "publish/news_formats.hpp"
#include "publish/readers/bulletin_index.hpp"
#include "publish/readers/news_bulletins.hpp"
#include "publish/readers/news_check.hpp"
#include "publish/update/news_lock.hpp"
#include "publish/update/news_update.hpp"
#include "shell/command_settings.hpp"
#include "shell/json_text.hpp"
#include "shell/news_reading.hpp"

namespace dezidu {

namespace {

// The news file of one format as the check saw it.
struct CheckedFile {
    const NewsFormat* format = nullptr;
    std::string name;           // as the settings name it, shown
    // Such an entry still appears in the JSON output, but is left out of the text summary and of
    // the comparison.
    bool checked = true;        // false when a later format's setting names the same file
    std::size_t bulletins = 0;  // of the file (for one named twice, of the format it is checked in)
};

struct CheckedFiles {
    std::vector<CheckedFile> files;  // in the order of the formats
    std::vector<NewsFinding> findings;
    std::vector<SettingsLineProblem> settingsProblems;  // lines after the seventh of dezidu.cfg
    // Both kinds count alike, so a bad settings line alone makes the check end with status 1.
    std::size_t count() const { return findings.size() + settingsProblems.size(); }
};

CheckedFiles checkSettingsFiles(Files& files, std::ostream& err) {
    auto settings = loadFolderSettings(files, "no settings file in this folder");
    auto formats = newsFormats();
    // No update runs while the files are read: they are all old or all new.
    auto reading = lockForReading(files, formats, settings, waitingLine(err, "check", settings.asciiPath));
    CheckedFiles checked;
    checked.settingsProblems = settingsLineProblems(settings.moreLines);
    for (const auto* format : formats) checked.files.push_back({format, shownName(format->newsPath(settings))});
    // One file named twice holds the content of the format listed later: it is checked in that
    // format alone. The files are read from the last format on, as that one is always checked.
    std::vector<std::string> bytes(formats.size());
    // Going backwards also means that a later entry's bulletin count is already known when an
    // earlier one copies it. The test lowers the unsigned index before the body runs, so the body
    // sees the last index down to 0.
    for (std::size_t i = formats.size(); i-- > 0;) {
        auto& file = checked.files[i];
        // Clearing the flag ends this loop at the first match. Should that match itself be a
        // duplicate, its count was already copied from the file checked later still.
        for (std::size_t later = i + 1; later < formats.size() && file.checked; ++later) {
            if (!sameFile(files, formats[i]->newsPath(settings), formats[later]->newsPath(settings))) continue;
            file.checked = false;
            file.bulletins = checked.files[later].bulletins;
        }
        if (!file.checked) continue;
        bytes[i] = readWholeFile(files, formats[i]->newsPath(settings));
        file.bulletins = formats[i]->readBulletins(bytes[i], newsTopOf(settings)).bulletins.size();
    }
    std::vector<NewsFileBytes> read;
    // Only files that were read go on to the comparison, so content shared by two formats is not
    // judged by the rules of the earlier one.
    for (std::size_t i = 0; i < formats.size(); ++i)
        if (checked.files[i].checked) read.push_back({formats[i], bytes[i]});
    checked.findings = checkNewsFiles(read, newsTopOf(settings));
    return checked;
}

// The first entry stands in when no format has the id, so the list must not be empty.
const CheckedFile& fileOf(const CheckedFiles& c, NewsFormatId id) {
    for (const auto& file : c.files)
        if (file.format->id() == id) return file;
    return c.files.front();
}

// A finding that concerns two files names both, as in "news.txt:12, news.ans:40". A line number of
// 0 or less means that no line is known, and the name then stands alone.
std::string place(const CheckedFiles& c, const NewsFinding& f) {
    auto at = [](const std::string& name, int line) { return line > 0 ? name + ":" + std::to_string(line) : name; };
    auto first = at(fileOf(c, f.file).name, f.line);
    return f.other ? first + ", " + at(fileOf(c, *f.other).name, f.otherLine) : first;
}

void printText(const CheckedFiles& c, std::ostream& out) {
    for (const auto& p : c.settingsProblems)
        out << kSettingsFileName << ':' << p.line << ": " << cp437ToUtf8(p.message) << '\n';
    for (const auto& f : c.findings) out << place(c, f) << ": " << cp437ToUtf8(f.message) << '\n';
    std::string files;
    for (const auto& file : c.files)
        if (file.checked) files += (files.empty() ? "" : ", ") + file.name;
    // The last format is never marked as a duplicate, so its count always comes from a file that
    // was read.
    auto bulletins = c.files.back().bulletins;
    if (c.count() == 0) {
        out << files << ": nothing found (" << bulletins << (bulletins == 1 ? " bulletin" : " bulletins") << ")\n";
    } else {
        out << files << ": " << c.count() << (c.count() == 1 ? " finding" : " findings") << '\n';
    }
}

// The separator is written before each element and changed after the first, so no comma trails
// whatever the number of elements.
void printJson(const CheckedFiles& c, std::ostream& out) {
    out << "{";
    const char* separator = "\n  ";
    for (const auto& file : c.files) {
        out << separator << "\"" << file.format->name() << "\": " << jsonString(file.name);
        separator = ",\n  ";
    }
    out << ",\n  \"bulletins\": {";
    separator = "";
    for (const auto& file : c.files) {
        out << separator << "\"" << file.format->name() << "\": " << file.bulletins;
        separator = ", ";
    }
    out << "},\n  \"findings\": [";
    separator = "\n";
    for (const auto& p : c.settingsProblems) {
        out << separator << "    {\"file\": \"settings\", \"line\": " << p.line
            << ", \"kind\": \"setting\", \"message\": " << jsonString(cp437ToUtf8(p.message)) << "}";
        separator = ",\n";
    }
    for (const auto& f : c.findings) {
        // With two files, "line" belongs to the first and a further key, made of the other
        // format's name and "Line", holds the second number: a format named "ansi" gives
        // "ansiLine".
        out << separator << "    {\"file\": \"" << (f.other ? "both" : newsFormat(f.file).name()) << "\", \"line\": " << f.line;
        if (f.other) out << ", \"" << newsFormat(*f.other).name() << "Line\": " << f.otherLine;
        out << ", \"kind\": \"" << f.kind << "\", \"message\": " << jsonString(cp437ToUtf8(f.message)) << "}";
        separator = ",\n";
    }
    // Without findings the bracket closes on the same line, giving "[]"; otherwise it goes on a
    // line of its own.
    out << (c.count() == 0 ? "]\n}\n" : "\n  ]\n}\n");
}

}  // namespace

// A PlatformError ends here with one line on `err` and nothing on `out`, so a script that reads
// the JSON gets a whole object or none.
int runCheckCommand(Files& files, const CheckOptions& options, std::ostream& out, std::ostream& err) {
    CheckedFiles checked;
    try {
        checked = checkSettingsFiles(files, err);
    } catch (const PlatformError& error) {
        err << "dezidu: check: " << shownName(failureLine(error)) << '\n';
        return 1;
    }
    if (options.json) printJson(checked, out);
    else printText(checked, out);
    return checked.count() == 0 ? 0 : 1;
}

}  // namespace dezidu
