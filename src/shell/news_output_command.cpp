/*
 * Copies the blocks of chosen bulletins from one news file, ANSI or plain, to the output stream
 * unchanged. Option values are checked before the settings are loaded, so a usage error comes
 * before any output. Each bulletin then passes up to two filters, the caller's mark and the
 * earliest day, and its block is copied in pieces through one shared buffer.
 */
#include "shell/news_output_command.hpp"

#include <algorithm>
#include <cstdio>
#include <optional>
#include <ostream>
#include <vector>

#include "door/caller_marks.hpp"
#include "door/caller_news.hpp"
#include "door/door_pages.hpp"
#include "door/new_bulletins.hpp"
#include "platform/files/file_reader.hpp"
#include "platform/files/files.hpp"
#include "publish/news_formats.hpp"
#include "shell/command_line.hpp"
#include "shell/command_settings.hpp"

namespace dezidu {

namespace {

// The piece of a block written at a time.
constexpr std::size_t kPiece = 64 * 1024;

CalendarDate sinceDay(const std::string& text) {
    int year = 0, month = 0, day = 0;
    // Catches a character left after the day; sscanf gives 3 only when there is none.
    char end = 0;
    // February has 29 here; the leap year test below refuses the 29th in other years.
    static constexpr int kDays[] = {31, 29, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    // The characters are checked first because %d would also take leading blanks and a plus sign.
    bool form = text.size() == 10 && text[4] == '-' && text[7] == '-' &&
                std::all_of(text.begin(), text.end(), [](char c) { return c == '-' || (c >= '0' && c <= '9'); }) &&
                std::sscanf(text.c_str(), "%4d-%2d-%2d%c", &year, &month, &day, &end) == 3;
    // 2000 is a leap year, 1900 is not.
    bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
    // The month's range must be tested before kDays is indexed with it.
    if (!form || month < 1 || month > 12 || day < 1 || day > kDays[month - 1] || (month == 2 && day == 29 && !leap))
        throw UsageError("--since must be a day written YYYY-MM-DD, not '" + text + "'");
    return {year, month, day};
}

// A caller's name as the drop files give it: the marks are kept by it.
std::string callerName(const std::string& text) {
    auto first = text.find_first_not_of(" \t");
    auto last = text.find_last_not_of(" \t");
    // Only the ends are trimmed: a name from position 2 to 8 gives 8 - 2 + 1 = 7 characters. Text
    // of blanks alone becomes empty and is refused.
    std::string name = first == std::string::npos ? std::string() : text.substr(first, last - first + 1);
    if (name.empty()) throw UsageError("the NAME of --for is empty");
    // Without the cast, bytes from 128 up would be negative where char is signed, and accented
    // letters would be refused as controls.
    if (std::any_of(name.begin(), name.end(), [](char c) { return static_cast<unsigned char>(c) < 32 || c == 127; }))
        throw UsageError("the NAME of --for holds control characters");
    return name;
}

}  // namespace

int runNewsOutputCommand(const ParsedCommand& command, CommandContext& context) {
    std::optional<CalendarDate> since;
    if (const auto* value = command.value("since")) since = sinceDay(*value);
    std::optional<std::string> forName;
    if (const auto* value = command.value("for")) forName = callerName(*value);
    // Used only together with --for.
    FirstCall firstCall;
    if (const auto* value = command.value("newest")) firstCall.newest = wholeNumberArgument(*value, "--newest");
    bool plain = command.has("plain");

    Files files(context.fileSystem);
    auto settings = loadCommandSettings(files);
    CallerNews news(files, newsFormat(plain ? NewsFormatId::plain : NewsFormatId::ansi), settings);
    std::optional<NewToCaller> isNew;
    if (forName) isNew.emplace(readCallerMark(files, callerKey(*forName, 0)), firstCall);
    bool any = false;
    std::vector<char> piece(kPiece);
    news.forEachBulletin([&](const CallerBulletin& b) {
        // Asked before the day is tested, so next() also sees the bulletins that --since leaves
        // out.
        bool chosen = !isNew || isNew->next(b);
        // A bulletin of the --since day itself is written.
        if (!chosen || (since && dayBefore(b.date, *since))) return true;
        auto block = news.block(b);
        while (std::size_t n = block->read(piece.data(), piece.size())) context.out.write(piece.data(), static_cast<std::streamsize>(n));
        any = true;
        return true;
    });
    // Ends the colours of the last block; plain output and an empty result get no escape sequence.
    if (any && !plain) context.out << kColourReset;
    return exit_status::success;
}

}  // namespace dezidu
