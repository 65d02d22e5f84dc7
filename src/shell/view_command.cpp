#include "shell/view_command.hpp"

#include <ostream>

#include "config/settings.hpp"
#include "config/settings_file.hpp"
#include "platform/files/file_lookup.hpp"
#include "platform/files/platform_error.hpp"
#include "platform/machine/cp437.hpp"
#include "platform/files/file_identity.hpp"
#include "platform/files/file_system.hpp"
#include "platform/files/files.hpp"
#include "shell/news_reading.hpp"
#include "shell/news_viewer.hpp"

namespace dezidu {

namespace {

std::string fileToView(Files& files, const ViewOptions& options) {
    if (!options.file.empty()) return options.file;
    if (!fileExists(files, kSettingsFileName))
        throw PlatformError(err::fileNotFound, std::string(kSettingsFileName) + ": no settings file in this folder");
    Settings settings;
    loadSettings(files, settings);
    return options.plain ? settings.asciiPath : settings.ansiPath;
}

}  // namespace

std::optional<ViewOptions> parseViewArguments(const std::vector<std::string>& words, std::string& error) {
    ViewOptions options;
    bool optionsEnd = false, named = false;
    for (const auto& word : words) {
        if (!optionsEnd && word == "--") optionsEnd = true;
        else if (!optionsEnd && word == "--plain") options.plain = true;
        else if (!optionsEnd && word == "--ice") options.ice = true;
        else if (!optionsEnd && (word == "--help" || word == "-h")) options.help = true;
        else if (!optionsEnd && word.size() > 1 && word[0] == '-') error = "view: unknown option " + word;
        else if (named) error = "view: one FILE at most (" + word + ")";
        else if (word.empty()) error = "view: an empty FILE";
        else {
            options.file = word;
            named = true;
        }
        if (!error.empty()) return std::nullopt;
    }
    return options;
}

NewsView loadNewsView(Files& files, const ViewOptions& options) {
    NewsView view;
    std::string name = fileToView(files, options);
    std::string bytes = readWholeFile(files, name);
    view.picture = drawAnsi(bytes, {.iceColours = options.ice, .sequences = !options.plain});
    // A name from the settings is CP437 text already; one typed in the shell is UTF-8.
    view.name = options.file.empty() ? name : utf8ToCp437(name);
    return view;
}

int viewFromCommandLine(const std::vector<std::string>& words, std::ostream& out, std::ostream& err,
                        const std::function<int(const NewsView&)>& show) {
    std::string error;
    auto options = parseViewArguments(words, error);
    if (!options) {
        err << "dezidu: " << error << '\n' << kViewUsage << '\n';
        return 2;
    }
    if (options->help) {
        out << kViewUsage << '\n';
        return 0;
    }
    NewsView view;
    try {
        Files files(systemFileSystem());
        view = loadNewsView(files, *options);
    } catch (const PlatformError& failure) {
        err << "dezidu: view: " << shownName(failureLine(failure)) << '\n';
        return 1;
    }
    return show(view);
}

}  // namespace dezidu
