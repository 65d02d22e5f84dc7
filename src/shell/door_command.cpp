#include "shell/door_command.hpp"

#include <string>
#include <vector>

#include "door/caller_marks.hpp"
#include "door/caller_news.hpp"
#include "door/door_pages.hpp"
#include "door/drop_file.hpp"
#include "door/new_bulletins.hpp"
#include "platform/files/files.hpp"
#include "publish/news_formats.hpp"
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

// --idle MINUTES: whole minutes, or a part of one ("0.5" is half a minute).
std::chrono::milliseconds idleOf(const ParsedCommand& command) {
    const auto* value = command.value("idle");
    if (!value) return std::chrono::minutes(3);
    const auto& text = *value;
    auto point = text.find('.');
    auto whole = text.substr(0, point);
    auto part = point == std::string::npos ? std::string() : text.substr(point + 1);
    bool digits = whole.size() <= 6 && part.size() <= 6 && !(whole + part).empty() &&
                  (whole + part).find_first_not_of("0123456789") == std::string::npos;
    long long milliseconds = 0;
    if (digits) {
        part.resize(6, '0');
        milliseconds = (whole.empty() ? 0 : std::stoll(whole)) * 60000 + std::stoll(part) * 60000 / 1000000;
    }
    if (milliseconds <= 0) throw UsageError("--idle must be a number of minutes above 0, not '" + text + "'");
    return std::chrono::milliseconds(milliseconds);
}

int optionalNumber(const ParsedCommand& command, const char* option, int otherwise) {
    const auto* value = command.value(option);
    return value ? wholeNumberArgument(*value, std::string("--") + option) : otherwise;
}

}  // namespace

int runDoorCommand(const ParsedCommand& command, CommandContext& context) {
    auto idle = idleOf(command);
    FirstCall firstCall;
    firstCall.newest = optionalNumber(command, "newest", 3);
    const auto& path = command.arguments[0];
    if (path.empty()) throw UsageError("the name of DROPFILE is empty");

    // Everything that can fail is read before the caller is sent a byte.
    Files files(context.fileSystem);
    auto caller = callerOf(context.fileSystem, path);
    auto settings = loadCommandSettings(files);
    auto news = readCallerNews(files, newsFormat(caller.ansi ? NewsFormatId::ansi : NewsFormatId::plain), settings);
    auto key = callerKey(caller.name, caller.recordNumber);
    auto mark = readCallerMark(files, key);
    firstCall.lastCall = caller.lastCall;
    auto isNew = newToCaller(news.bulletins, mark, firstCall);
    if (caller.secondsLeft <= 0) return exit_status::success;  // no time left for anything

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
        paging.idle = idle;
        paging.deadline = LineClock::now() + std::chrono::seconds(caller.secondsLeft);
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
