#include "shell/check_command.hpp"

#include <cstdio>
#include <functional>
#include <optional>
#include <ostream>

#include "config/settings.hpp"
#include "config/settings_file.hpp"
#include "platform/files/file_lookup.hpp"
#include "platform/files/platform_error.hpp"
#include "platform/machine/cp437.hpp"
#include "platform/files/file_identity.hpp"
#include "platform/files/files.hpp"
#include "publish/news_check.hpp"
#include "publish/news_source.hpp"
#include "publish/news_paths.hpp"
#include "shell/json_text.hpp"
#include "shell/news_reading.hpp"

namespace dezidu {

namespace {

// How the findings are shown as they come: lines of text, or the elements of a JSON array.
class FindingPrinter {
public:
    FindingPrinter(std::ostream& out, bool json, NewsPairNames names, bool oneFile)
        : out_(out), json_(json), names_(std::move(names)), oneFile_(oneFile) {
        if (json_)
            out_ << "{\n  \"plain\": " << jsonString(names_.plain) << ",\n  \"ansi\": " << jsonString(names_.ansi)
                 << ",\n  \"findings\": [";
    }

    void operator()(const NewsFinding& f) {
        ++count_;
        if (!json_) {
            out_ << place(f) << ": " << cp437ToUtf8(f.message) << '\n';
            return;
        }
        out_ << (count_ == 1 ? "\n" : ",\n") << "    {\"file\": \"" << fileWord(f.file) << "\", \"line\": " << f.line;
        if (f.file == NewsFile::both) out_ << ", \"ansiLine\": " << f.ansiLine;
        out_ << ", \"kind\": \"" << findingName(f.kind) << "\", \"message\": " << jsonString(cp437ToUtf8(f.message)) << "}";
    }

    void finish(int plainBulletins, int ansiBulletins) {
        if (json_) {
            out_ << (count_ == 0 ? "],\n" : "\n  ],\n") << "  \"bulletins\": {\"plain\": " << plainBulletins
                 << ", \"ansi\": " << ansiBulletins << "}\n}\n";
            return;
        }
        std::string files = oneFile_ ? names_.ansi : names_.plain + ", " + names_.ansi;
        if (count_ == 0) {
            out_ << files << ": nothing found (" << ansiBulletins << (ansiBulletins == 1 ? " bulletin" : " bulletins") << missing()
                 << ")\n";
        } else {
            out_ << files << ": " << count_ << (count_ == 1 ? " finding" : " findings") << '\n';
        }
    }

    int count() const { return count_; }

private:
    std::string place(const NewsFinding& f) const {
        auto at = [](const std::string& name, int line) { return line > 0 ? name + ":" + std::to_string(line) : name; };
        switch (f.file) {
        case NewsFile::plain: return at(names_.plain, f.line);
        case NewsFile::ansi: return at(names_.ansi, f.line);
        case NewsFile::both: return at(names_.plain, f.line) + ", " + at(names_.ansi, f.ansiLine);
        }
        return {};
    }

    std::string missing() const {
        if (names_.plainMissing && names_.ansiMissing) return "; neither file exists yet";
        if (names_.plainMissing) return "; " + names_.plain + " does not exist yet";
        if (names_.ansiMissing) return "; " + names_.ansi + " does not exist yet";
        return "";
    }

    static const char* fileWord(NewsFile file) {
        switch (file) {
        case NewsFile::plain: return "plain";
        case NewsFile::ansi: return "ansi";
        case NewsFile::both: return "both";
        }
        return "";
    }

    std::ostream& out_;
    bool json_;
    NewsPairNames names_;
    bool oneFile_;
    int count_ = 0;
};

// Reads both files of the settings once, printing each finding as it is found; gives how many.
int checkSettingsFiles(Files& files, const CheckOptions& options, std::ostream& out) {
    if (!fileExists(files, kSettingsFileName))
        throw PlatformError(err::fileNotFound, std::string(kSettingsFileName) + ": no settings file in this folder");
    Settings settings;
    loadSettings(files, settings);
    NewsPairNames names{shownName(settings.asciiPath), shownName(settings.ansiPath)};
    NewsSource ansi(files, settings.ansiPath);
    // One file named twice holds the coloured content: it is checked as the ANSI file alone.
    bool oneFile = !ansi.missing() && sameFile(files, settings.asciiPath, settings.ansiPath);
    if (oneFile) {
        names.ansiMissing = ansi.missing();
        FindingPrinter print(out, options.json, names, true);
        int bulletins = checkNewsSource(NewsFile::ansi, ansi.bytes(), std::ref(print));
        print.finish(bulletins, bulletins);
        return print.count();
    }
    NewsSource plain(files, settings.asciiPath);
    names.plainMissing = plain.missing();
    names.ansiMissing = ansi.missing();
    FindingPrinter print(out, options.json, names, false);
    auto counts = checkNewsSources(plain.bytes(), ansi.bytes(), names, std::ref(print));
    print.finish(counts.plainBulletins, counts.ansiBulletins);
    return print.count();
}

}  // namespace

int runCheckCommand(Files& files, const CheckOptions& options, std::ostream& out, std::ostream& err) {
    try {
        return checkSettingsFiles(files, options, out) == 0 ? 0 : 1;
    } catch (const PlatformError& error) {
        out.flush();
        err << "dezidu: check: " << shownName(failureLine(error)) << '\n';
        return 1;
    }
}

}  // namespace dezidu
