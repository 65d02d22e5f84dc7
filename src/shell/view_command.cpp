#include "shell/view_command.hpp"

#include <memory>
#include <string>

#include "config/settings.hpp"
#include "config/settings_file.hpp"
#include "platform/files/file_lookup.hpp"
#include "platform/base/platform_error.hpp"
#include "platform/machine/cp437.hpp"
#include "platform/files/file_reader.hpp"
#include "publish/readers/news_source.hpp"
#include "platform/files/files.hpp"
#include "publish/news_formats.hpp"
#include "shell/command_settings.hpp"
#include "shell/news_reading.hpp"
#include "shell/news_viewer.hpp"

namespace dezidu {

namespace {

std::string fileToView(Files& files, const ViewOptions& options) {
    if (!options.file.empty()) return options.file;
    auto settings = loadFolderSettings(files, "no settings file in this folder");
    return newsFormat(options.plain ? NewsFormatId::plain : NewsFormatId::ansi).newsPath(settings);
}

AnsiOptions ansiOptionsOf(const ViewOptions& options) { return {.iceColours = options.ice, .sequences = !options.plain}; }

}  // namespace

NewsView newsViewOf(std::unique_ptr<ByteSource> bytes, const std::string& name, const ViewOptions& options) {
    NewsView view;
    view.pages = std::make_shared<AnsiPages>(std::move(bytes), ansiOptionsOf(options));
    view.name = name;
    return view;
}

NewsView loadNewsView(Files& files, const ViewOptions& options) {
    NewsView view;
    std::string name = fileToView(files, options);
    // Opened now, so that a file that cannot be read is told before the screen is taken over.
    view.pages = std::make_shared<AnsiPages>(openNewsFile(files.fileSystem(), files.hostPath(name), shownName(name)),
                                             ansiOptionsOf(options));
    // A name from the settings is CP437 text already; one typed in the shell is UTF-8.
    view.name = options.file.empty() ? name : utf8ToCp437(name);
    return view;
}

}  // namespace dezidu
