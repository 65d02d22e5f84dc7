#include "shell/door_command.hpp"

#include <string>
#include <vector>

#include "door/caller_marks.hpp"
#include "door/caller_news.hpp"
#include "door/door_pages.hpp"
#include "door/drop_file.hpp"
#include "door/new_bulletins.hpp"
#include "platform/files/files.hpp"
#include "platform/machine/caller_line.hpp"
#include "shell/command_line.hpp"
#include "shell/command_settings.hpp"
#include "shell/news_reading.hpp"

namespace dezidu {

namespace {

// The longest part of a field that a message shows.
constexpr std::size_t kShownField = 40;

std::string dropFileProblem(const std::string& path, const DropFileError& error) {
    std::string line = shownName(path);
    if (error.line() > 0) line += ":" + std::to_string(error.line());
    line += ": " + error.problem();
    if (!error.found().empty()) {
        auto found = error.found().substr(0, kShownField);
        line += " ('" + shownName(found) + (error.found().size() > kShownField ? "...'" : "'") + ")";
    }
    return line;
}

DropFileCaller callerOf(FileSystem& fs, const std::string& path) {
    try {
        auto caller = readDropFile(fs, path);
        if (caller.socket && !isOpenSocket(*caller.socket))
            throw DropFileError(2, "descriptor " + std::to_string(*caller.socket) + " is not an open socket");
        return caller;
    } catch (const DropFileError& error) {
        throw CommandFailure(dropFileProblem(path, error));
    }
}

int optionalNumber(const ParsedCommand& command, const char* option, int otherwise) {
    const auto* value = command.value(option);
    return value ? wholeNumberArgument(*value, std::string("--") + option) : otherwise;
}

}  // namespace

int runDoorCommand(const ParsedCommand& command, CommandContext& context) {
    int idleMinutes = optionalNumber(command, "idle", 3);
    if (idleMinutes < 1) throw UsageError("--idle must be at least 1 minute");
    FirstCall firstCall;
    firstCall.newest = optionalNumber(command, "newest", 3);
    const auto& path = command.arguments[0];
    if (path.empty()) throw UsageError("the name of DROPFILE is empty");

    // Everything that can fail is read before the caller is sent a byte.
    Files files(context.fileSystem);
    auto caller = callerOf(context.fileSystem, path);
    auto settings = loadCommandSettings(files);
    auto news = readCallerNews(files, caller.ansi ? settings.ansiPath : settings.asciiPath);
    auto key = callerKey(caller.name, caller.recordNumber);
    auto mark = readCallerMark(files, key);
    firstCall.lastCall = caller.lastCall;
    auto isNew = newToCaller(news.bulletins, mark, firstCall);
    if (caller.minutesLeft <= 0) return exit_status::success;  // no time left for anything

    std::vector<std::size_t> shown;  // the new bulletins, in the order they are shown
    std::vector<std::string_view> blocks;
    for (std::size_t i = 0; i < news.bulletins.size(); ++i) {
        if (!isNew[i]) continue;
        shown.push_back(i);
        blocks.push_back(news.block(news.bulletins[i]));
    }
    std::vector<bool> shownInFull(news.bulletins.size(), false);
    {  // the line is held from here to the end: its hang-up signals only end the showing
        int in = caller.socket.value_or(context.callerIn), out = caller.socket.value_or(context.callerOut);
        CallerLine line(in, out);
        DoorPaging paging;
        paging.screenRows = caller.screenRows;
        paging.ansi = caller.ansi;
        paging.idle = std::chrono::minutes(idleMinutes);
        paging.deadline = LineClock::now() + std::chrono::minutes(caller.minutesLeft);
        if (blocks.empty()) {
            line.send(kNothingNew, paging.deadline);
        } else {
            auto whole = showBlocks(line, blocks, paging);
            for (std::size_t i = 0; i < whole; ++i) shownInFull[shown[i]] = true;
        }
        // Still holding the line: a hang-up now only sets its flag, and the mark is kept.
        saveCallerMark(files, key, markAfterCall(news.bulletins, isNew, shownInFull, context.today()));
    }
    return exit_status::success;
}

}  // namespace dezidu
