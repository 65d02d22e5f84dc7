#include "shell/check_command.hpp"

#include <cstdio>
#include <ostream>

#include "config/settings.hpp"
#include "config/settings_file.hpp"
#include "config/settings_lines.hpp"
#include "platform/files/file_lookup.hpp"
#include "platform/base/platform_error.hpp"
#include "platform/machine/cp437.hpp"
#include "platform/files/file_identity.hpp"
#include "platform/files/files.hpp"
#include "publish/readers/bulletin_index.hpp"
#include "publish/readers/news_bulletins.hpp"
#include "publish/readers/news_check.hpp"
#include "publish/update/news_paths.hpp"
#include "shell/json_text.hpp"
#include "shell/news_reading.hpp"

namespace dezidu {

namespace {

struct CheckedFiles {
    std::string plainName, ansiName;  // as the settings name them, shown
    bool oneFile = false;             // both settings name the same file
    std::size_t plainBulletins = 0, ansiBulletins = 0;
    std::vector<NewsFinding> findings;
    std::vector<SettingsLineProblem> settingsProblems;  // lines after the seventh of dezidu.cfg
    std::size_t count() const { return findings.size() + settingsProblems.size(); }
};

CheckedFiles checkSettingsFiles(Files& files) {
    if (!fileExists(files, kSettingsFileName))
        throw PlatformError(err::fileNotFound, std::string(kSettingsFileName) + ": no settings file in this folder");
    Settings settings;
    loadSettings(files, settings);
    CheckedFiles checked;
    checked.settingsProblems = settingsLineProblems(settings.moreLines);
    checked.plainName = shownName(settings.asciiPath);
    checked.ansiName = shownName(settings.ansiPath);
    std::string ansi = readWholeFile(files, settings.ansiPath);
    auto top = newsTopOf(settings);
    checked.ansiBulletins = indexBulletins(ansi, top).bulletins.size();
    // One file named twice holds the coloured content: it is checked as the ANSI file alone.
    checked.oneFile = sameFile(files, settings.asciiPath, settings.ansiPath);
    if (checked.oneFile) {
        checked.plainBulletins = checked.ansiBulletins;
        checked.findings = checkNewsFile(NewsFile::ansi, ansi);
        return checked;
    }
    std::string plain = readWholeFile(files, settings.asciiPath);
    checked.plainBulletins = indexBulletins(plain, top).bulletins.size();
    checked.findings = checkNewsFiles(plain, ansi, top);
    return checked;
}

std::string place(const CheckedFiles& c, const NewsFinding& f) {
    auto at = [](const std::string& name, int line) { return line > 0 ? name + ":" + std::to_string(line) : name; };
    switch (f.file) {
    case NewsFile::plain: return at(c.plainName, f.line);
    case NewsFile::ansi: return at(c.ansiName, f.line);
    case NewsFile::both: return at(c.plainName, f.line) + ", " + at(c.ansiName, f.ansiLine);
    }
    return {};
}

void printText(const CheckedFiles& c, std::ostream& out) {
    for (const auto& p : c.settingsProblems)
        out << kSettingsFileName << ':' << p.line << ": " << cp437ToUtf8(p.message) << '\n';
    for (const auto& f : c.findings) out << place(c, f) << ": " << cp437ToUtf8(f.message) << '\n';
    std::string files = c.oneFile ? c.ansiName : c.plainName + ", " + c.ansiName;
    if (c.count() == 0) {
        out << files << ": nothing found (" << c.ansiBulletins << (c.ansiBulletins == 1 ? " bulletin" : " bulletins")
            << ")\n";
    } else {
        out << files << ": " << c.count() << (c.count() == 1 ? " finding" : " findings") << '\n';
    }
}

const char* fileWord(NewsFile file) {
    switch (file) {
    case NewsFile::plain: return "plain";
    case NewsFile::ansi: return "ansi";
    case NewsFile::both: return "both";
    }
    return "";
}

void printJson(const CheckedFiles& c, std::ostream& out) {
    out << "{\n  \"plain\": " << jsonString(c.plainName) << ",\n  \"ansi\": " << jsonString(c.ansiName)
        << ",\n  \"bulletins\": {\"plain\": " << c.plainBulletins << ", \"ansi\": " << c.ansiBulletins
        << "},\n  \"findings\": [";
    const char* separator = "\n";
    for (const auto& p : c.settingsProblems) {
        out << separator << "    {\"file\": \"settings\", \"line\": " << p.line
            << ", \"kind\": \"setting\", \"message\": " << jsonString(cp437ToUtf8(p.message)) << "}";
        separator = ",\n";
    }
    for (const auto& f : c.findings) {
        out << separator << "    {\"file\": \"" << fileWord(f.file) << "\", \"line\": " << f.line;
        if (f.file == NewsFile::both) out << ", \"ansiLine\": " << f.ansiLine;
        out << ", \"kind\": \"" << f.kind << "\", \"message\": " << jsonString(cp437ToUtf8(f.message)) << "}";
        separator = ",\n";
    }
    out << (c.count() == 0 ? "]\n}\n" : "\n  ]\n}\n");
}

}  // namespace

int runCheckCommand(Files& files, const CheckOptions& options, std::ostream& out, std::ostream& err) {
    CheckedFiles checked;
    try {
        checked = checkSettingsFiles(files);
    } catch (const PlatformError& error) {
        err << "dezidu: check: " << shownName(failureLine(error)) << '\n';
        return 1;
    }
    if (options.json) printJson(checked, out);
    else printText(checked, out);
    return checked.count() == 0 ? 0 : 1;
}

}  // namespace dezidu
