/*
 * Loads the settings a command starts from, turning a missing settings file or an empty news path
 * into a PlatformError. The helpers for waiting stand apart: one reads the bound of --wait, the
 * other builds the callback that reports the wait.
 */
#include "shell/command_settings.hpp"

#include "config/settings_file.hpp"
#include "platform/files/file_lookup.hpp"
#include "platform/files/file_system.hpp"
#include "platform/files/files.hpp"
#include "platform/base/platform_error.hpp"
#include "publish/news_formats.hpp"
#include "shell/command_line.hpp"
#include "shell/news_reading.hpp"

namespace dezidu {

Settings loadFolderSettings(Files& files, const std::string& missing) {
    if (!fileExists(files, kSettingsFileName))
        throw PlatformError(err::fileNotFound, std::string(kSettingsFileName) + ": " + missing);
    Settings settings;
    loadSettings(files, settings);
    return settings;
}

Settings loadCommandSettings(Files& files) {
    auto settings = loadFolderSettings(files, "there is no settings file in " + files.fileSystem().currentDirectory() +
                                                  " (run dezidu there, or name the folder with -C)");
    // Stops at the first format with an empty path, so one error names one format even when
    // several are empty.
    for (const auto* format : newsFormats())
        if (format->newsPath(settings).empty())
            throw PlatformError(err::badFileName, std::string(kSettingsFileName) + ": the " + format->shownName() +
                                                      " news file's path is empty");
    return settings;
}

std::optional<std::chrono::seconds> waitLimitOf(const ParsedCommand& command) {
    const auto* value = command.value("wait");
    // No --wait gives nullopt, which differs from "--wait 0", a bound of zero seconds.
    if (!value) return std::nullopt;
    return std::chrono::seconds(wholeNumberArgument(*value, "--wait"));
}

std::function<void(std::int64_t holder)> waitingLine(std::ostream& err, const std::string& command,
                                                     const std::string& newsFile) {
    // `err` is held by reference and must outlive the returned function; both strings are copied.
    return [&err, command, newsFile](std::int64_t holder) {
        // Holder 4711 adds " (process 4711)"; zero or less adds nothing.
        auto by = holder > 0 ? " (process " + std::to_string(holder) + ")" : std::string();
        err << "dezidu: " << command << ": " << shownName("waiting for another publication of " + newsFile + by + " to end")
            << "\n" << std::flush;
    };
}

}  // namespace dezidu
