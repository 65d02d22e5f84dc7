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

// One call of the door: everything it needs, read before the caller is sent a byte, so that
// whatever cannot be read fails with nothing sent.
struct DoorCall {
    DropFileCaller caller;
    CallerNews news;
    std::string key;          // of the caller's mark
    std::vector<bool> isNew;  // for each bulletin of the news
};

DoorCall readDoorCall(CommandContext& context, Files& files, const std::string& dropFile, FirstCall firstCall) {
    DoorCall call;
    call.caller = callerOf(context.fileSystem, dropFile);
    auto settings = loadCommandSettings(files);
    call.news = readCallerNews(files, newsFormat(call.caller.ansi ? NewsFormatId::ansi : NewsFormatId::plain), settings);
    call.key = callerKey(call.caller.name, call.caller.recordNumber);
    firstCall.lastCall = call.caller.lastCall;
    call.isNew = newToCaller(call.news.bulletins, readCallerMark(files, call.key), firstCall);
    return call;
}

// Shows the new bulletins on the line; for each bulletin, whether it reached the caller whole.
std::vector<bool> showNewBulletins(CallerLine& line, const DoorCall& call, const DoorPaging& paging) {
    std::vector<std::size_t> shown;  // the new bulletins, in the order they are shown
    std::vector<std::string_view> blocks;
    for (std::size_t i = 0; i < call.news.bulletins.size(); ++i) {
        if (!call.isNew[i]) continue;
        shown.push_back(i);
        blocks.push_back(call.news.block(call.news.bulletins[i]));
    }
    std::vector<bool> shownInFull(call.news.bulletins.size(), false);
    if (blocks.empty()) {
        line.send(kNothingNew, paging.deadline);
        return shownInFull;
    }
    auto whole = showBlocks(line, blocks, paging);
    for (std::size_t i = 0; i < whole; ++i) shownInFull[shown[i]] = true;
    return shownInFull;
}

}  // namespace

int runDoorCommand(const ParsedCommand& command, CommandContext& context) {
    auto idle = idleOf(command);
    FirstCall firstCall;
    firstCall.newest = optionalNumber(command, "newest", 3);
    const auto& dropFile = command.arguments[0];
    if (dropFile.empty()) throw UsageError("the name of DROPFILE is empty");

    Files files(context.fileSystem);
    auto call = readDoorCall(context, files, dropFile, firstCall);
    if (call.caller.secondsLeft <= 0) return exit_status::success;  // no time left for anything

    // The line is held to the end: from here a hang-up signal only ends the showing, and the
    // mark of what was sent is still kept.
    CallerLine line(call.caller.socket.value_or(context.callerIn), call.caller.socket.value_or(context.callerOut));
    DoorPaging paging;
    paging.screenRows = call.caller.screenRows;
    paging.ansi = call.caller.ansi;
    paging.idle = idle;
    paging.deadline = LineClock::now() + std::chrono::seconds(call.caller.secondsLeft);
    auto shownInFull = showNewBulletins(line, call, paging);
    saveCallerMark(files, call.key, markAfterCall(call.news.bulletins, call.isNew, shownInFull, context.today()));
    return exit_status::success;
}

}  // namespace dezidu
