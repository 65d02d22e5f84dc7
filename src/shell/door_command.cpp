#include "shell/door_command.hpp"

#include <deque>
#include <memory>
#include <optional>
#include <string>

#include "door/caller_marks.hpp"
#include "door/caller_news.hpp"
#include "door/door_pages.hpp"
#include "door/drop_file.hpp"
#include "door/new_bulletins.hpp"
#include "platform/files/file_reader.hpp"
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

// One call of the door: everything it needs, opened and read through before the caller is sent a
// byte, so that whatever cannot be read fails with nothing sent.
struct DoorCall {
    DropFileCaller caller;
    std::unique_ptr<CallerNews> news;
    std::string key;  // of the caller's mark
    std::optional<CallerMark> mark;
};

DoorCall readDoorCall(CommandContext& context, Files& files, const std::string& dropFile) {
    DoorCall call;
    call.caller = callerOf(context.fileSystem, dropFile);
    auto settings = loadCommandSettings(files);
    call.news = std::make_unique<CallerNews>(files, newsFormat(call.caller.ansi ? NewsFormatId::ansi : NewsFormatId::plain),
                                             settings);
    call.key = callerKey(call.caller.name, call.caller.recordNumber);
    call.mark = readCallerMark(files, call.key);
    return call;
}

// Shows the bulletins new to the caller on the line, each read from the file as it goes out, and
// gives the caller's mark after the call: the new bulletins that did not reach the caller whole
// stay unseen.
CallerMark showNewBulletins(CallerLine& line, DoorCall& call, FirstCall firstCall, const DoorPaging& paging,
                            const CalendarDate& today) {
    firstCall.lastCall = call.caller.lastCall;
    NewToCaller isNew(call.mark, firstCall);
    MarkOfCall mark(today);
    DoorShowing showing(line, paging);
    std::deque<CallerBulletin> underway;  // shown, not yet known to have reached the caller whole
    std::size_t settled = 0;              // of the blocks shown: those whose fate is told
    bool any = false, going = true;
    // The blocks that reached the caller whole leave `underway`; once the showing has ended, so
    // do the others, unseen.
    auto settle = [&] {
        for (; settled < showing.whole() && !underway.empty(); ++settled) underway.pop_front();
        if (going) return;
        for (const auto& b : underway) mark.leftUnseen(b);
        settled += underway.size();
        underway.clear();
    };
    call.news->forEachBulletin([&](const CallerBulletin& b) {
        mark.found(b);
        if (!isNew.next(b)) return true;
        any = true;
        if (!going) {
            mark.leftUnseen(b);
            return true;
        }
        underway.push_back(b);
        going = showing.show(*call.news->block(b));
        settle();
        return true;
    });
    if (!any) {
        line.send(kNothingNew, paging.deadline);
        return mark.mark();
    }
    if (going) showing.finish();
    going = false;
    settle();
    return mark.mark();
}

}  // namespace

int runDoorCommand(const ParsedCommand& command, CommandContext& context) {
    auto idle = idleOf(command);
    FirstCall firstCall;
    firstCall.newest = optionalNumber(command, "newest", 3);
    const auto& dropFile = command.arguments[0];
    if (dropFile.empty()) throw UsageError("the name of DROPFILE is empty");

    Files files(context.fileSystem);
    auto call = readDoorCall(context, files, dropFile);
    if (call.caller.secondsLeft <= 0) return exit_status::success;  // no time left for anything

    // The line is held to the end: from here a hang-up signal only ends the showing, and the
    // mark of what was sent is still kept.
    CallerLine line(call.caller.socket.value_or(context.callerIn), call.caller.socket.value_or(context.callerOut));
    DoorPaging paging;
    paging.screenRows = call.caller.screenRows;
    paging.ansi = call.caller.ansi;
    paging.idle = idle;
    paging.deadline = LineClock::now() + std::chrono::seconds(call.caller.secondsLeft);
    saveCallerMark(files, call.key, showNewBulletins(line, call, firstCall, paging, context.today()));
    return exit_status::success;
}

}  // namespace dezidu
