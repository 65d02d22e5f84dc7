#include "shell/check_command.hpp"

#include <deque>
#include <functional>
#include <ostream>
#include <vector>

#include "config/settings.hpp"
#include "config/settings_file.hpp"
#include "config/settings_lines.hpp"
#include "platform/base/platform_error.hpp"
#include "platform/files/file_identity.hpp"
#include "platform/files/file_lookup.hpp"
#include "platform/files/files.hpp"
#include "platform/machine/cp437.hpp"
#include "publish/news_formats.hpp"
#include "publish/readers/news_bulletins.hpp"
#include "publish/readers/news_check.hpp"
#include "publish/readers/news_source.hpp"
#include "publish/update/news_lock.hpp"
#include "publish/update/news_update.hpp"
#include "shell/command_settings.hpp"
#include "shell/json_text.hpp"
#include "shell/news_reading.hpp"

namespace dezidu {

namespace {

// The news file of one format as the check sees it.
struct CheckedFile {
    const NewsFormat* format = nullptr;
    std::string name;     // as the settings name it, shown
    bool checked = true;  // false when a later format's setting names the same file
    bool missing = false;
    int bulletins = 0;    // of the file (for one named twice, of the format it is checked in)
};

// Prints the findings as they come: lines of text, or the elements of a JSON array; and at the
// end the count, or the bulletins of each file.
class FindingPrinter {
public:
    FindingPrinter(std::ostream& out, bool json, const std::vector<CheckedFile>& files)
        : out_(out), json_(json), files_(files) {
        if (!json_) return;
        out_ << "{";
        const char* separator = "\n  ";
        for (const auto& file : files_) {
            out_ << separator << "\"" << file.format->name() << "\": " << jsonString(file.name);
            separator = ",\n  ";
        }
        out_ << ",\n  \"findings\": [";
    }

    void settingsProblem(const SettingsLineProblem& p) {
        ++count_;
        if (!json_) {
            out_ << kSettingsFileName << ':' << p.line << ": " << cp437ToUtf8(p.message) << '\n';
            return;
        }
        out_ << (count_ == 1 ? "\n" : ",\n") << "    {\"file\": \"settings\", \"line\": " << p.line
             << ", \"kind\": \"setting\", \"message\": " << jsonString(cp437ToUtf8(p.message)) << "}";
    }

    void operator()(const NewsFinding& f) {
        ++count_;
        if (!json_) {
            out_ << place(f) << ": " << cp437ToUtf8(f.message) << '\n';
            return;
        }
        out_ << (count_ == 1 ? "\n" : ",\n") << "    {\"file\": \"" << (f.other ? "both" : newsFormat(f.file).name())
             << "\", \"line\": " << f.line;
        if (f.other) out_ << ", \"" << newsFormat(*f.other).name() << "Line\": " << f.otherLine;
        out_ << ", \"kind\": \"" << findingName(f.kind) << "\", \"message\": " << jsonString(cp437ToUtf8(f.message)) << "}";
    }

    void finish() {
        if (json_) {
            out_ << (count_ == 0 ? "],\n" : "\n  ],\n") << "  \"bulletins\": {";
            const char* separator = "";
            for (const auto& file : files_) {
                out_ << separator << "\"" << file.format->name() << "\": " << file.bulletins;
                separator = ", ";
            }
            out_ << "}\n}\n";
            return;
        }
        std::string names;
        for (const auto& file : files_)
            if (file.checked) names += (names.empty() ? "" : ", ") + file.name;
        int bulletins = files_.back().bulletins;
        if (count_ == 0)
            out_ << names << ": nothing found (" << bulletins << (bulletins == 1 ? " bulletin" : " bulletins") << missing()
                 << ")\n";
        else
            out_ << names << ": " << count_ << (count_ == 1 ? " finding" : " findings") << '\n';
    }

    int count() const { return count_; }

private:
    const CheckedFile& fileOf(NewsFormatId id) const {
        for (const auto& file : files_)
            if (file.format->id() == id) return file;
        return files_.front();
    }

    std::string place(const NewsFinding& f) const {
        auto at = [](const std::string& name, int line) { return line > 0 ? name + ":" + std::to_string(line) : name; };
        auto first = at(fileOf(f.file).name, f.line);
        return f.other ? first + ", " + at(fileOf(*f.other).name, f.otherLine) : first;
    }

    // A board where nothing was posted yet has no news files.
    std::string missing() const {
        std::vector<std::string> names;
        for (const auto& file : files_)
            if (file.checked && file.missing) names.push_back(file.name);
        std::size_t checked = 0;
        for (const auto& file : files_) checked += file.checked;
        if (names.empty()) return "";
        if (names.size() == checked) return checked == 1 ? "; it does not exist yet" : "; no news file exists yet";
        std::string list;
        for (const auto& name : names) list += (list.empty() ? "" : ", ") + name;
        return "; " + list + (names.size() == 1 ? " does not exist yet" : " do not exist yet");
    }

    std::ostream& out_;
    bool json_;
    const std::vector<CheckedFile>& files_;
    int count_ = 0;
};

// Reads the settings and the news file of each format once, printing each finding as it is
// found. Gives how many.
int checkSettingsFiles(Files& files, const CheckOptions& options, std::ostream& out, std::ostream& err) {
    auto settings = loadFolderSettings(files, "no settings file in this folder");
    auto formats = newsFormats();
    // No update runs while the files are read: they are all old or all new.
    auto reading = lockForReading(files, formats, settings, waitingLine(err, "check", settings.asciiPath));
    std::vector<CheckedFile> checked;
    std::deque<NewsSource> sources;
    for (const auto* format : formats) checked.push_back({format, shownName(format->newsPath(settings))});
    // One file named twice holds the content of the format listed later: it is checked in that
    // format alone.
    for (std::size_t i = 0; i < formats.size(); ++i)
        for (std::size_t later = i + 1; later < formats.size() && checked[i].checked; ++later)
            if (sameFile(files, formats[i]->newsPath(settings), formats[later]->newsPath(settings))) checked[i].checked = false;
    std::vector<CheckedNews> read;
    for (std::size_t i = 0; i < formats.size(); ++i) {
        if (!checked[i].checked) continue;
        const auto& path = formats[i]->newsPath(settings);
        auto& source = sources.emplace_back(files.fileSystem(), files.hostPath(path), checked[i].name);
        checked[i].missing = source.missing();
        read.push_back({formats[i], &source.bytes(), checked[i].name, source.missing()});
    }
    FindingPrinter print(out, options.json, checked);
    for (const auto& problem : settingsLineProblems(settings.moreLines)) print.settingsProblem(problem);
    auto bulletins = checkNewsSources(read, newsTopOf(settings), std::ref(print));
    for (std::size_t i = 0, r = 0; i < formats.size(); ++i)
        if (checked[i].checked) checked[i].bulletins = bulletins[r++];
    // A file named twice has the bulletins of the format it is checked in.
    for (std::size_t i = formats.size(); i-- > 0;)
        for (std::size_t later = i + 1; later < formats.size() && !checked[i].checked; ++later)
            if (sameFile(files, formats[i]->newsPath(settings), formats[later]->newsPath(settings)))
                checked[i].bulletins = checked[later].bulletins;
    print.finish();
    return print.count();
}

}  // namespace

int runCheckCommand(Files& files, const CheckOptions& options, std::ostream& out, std::ostream& err) {
    try {
        return checkSettingsFiles(files, options, out, err) == 0 ? 0 : 1;
    } catch (const PlatformError& error) {
        out.flush();
        err << "dezidu: check: " << shownName(failureLine(error)) << '\n';
        return 1;
    }
}

}  // namespace dezidu
