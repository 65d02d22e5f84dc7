/*
 * Prints the numbered bulletins, and takes bulletins out either by number or by a rule on count,
 * age or last day. Each command checks its arguments, loads the settings and then walks the
 * bulletins through a callback that gets a number and a bulletin. Removal by number and by rule
 * differ only in the choice they hand to takeOut, which runs the update and reports each bulletin
 * removed. Text lines collect in a GatheredLines that must go out of scope before anything else is
 * written or thrown, while JSON goes straight to the output stream.
 */
#include "shell/news_commands.hpp"

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <optional>
#include <ostream>
#include <set>

#include "config/settings.hpp"
#include "platform/files/file_lookup.hpp"
#include "platform/files/files.hpp"
#include "platform/base/platform_error.hpp"
#include "platform/files/private_folder.hpp"
#include "platform/machine/cp437.hpp"
#include "publish/news_formats.hpp"
#include "publish/readers/news_bulletins.hpp"
#include "shell/command_line.hpp"
#include "publish/update/news_lock.hpp"
#include "publish/update/news_update.hpp"
#include "shell/command_settings.hpp"
#include "shell/left_working_folders.hpp"
#include "shell/json_text.hpp"

namespace dezidu {

namespace {

// `number` in decimal, right-aligned in `width` places.
void appendNumber(std::string& line, int number, int width = 0) {
    // A 32-bit int needs at most 11 characters with its sign, so the conversion cannot run out of
    // room and its error code is not looked at.
    char digits[16];
    auto end = std::to_chars(digits, digits + sizeof digits, number).ptr;
    auto length = static_cast<int>(end - digits);
    // The width is a minimum: at width 3, 7 gets two blanks before it, while 1234 is written
    // whole.
    if (length < width) line.append(static_cast<std::size_t>(width - length), ' ');
    line.append(digits, end);
}

// Works the digits out by division, without a temporary string: the year 1987 gives 1987/1000%10 =
// 1, then 9, 8 and 7.
void appendDate(std::string& line, const CalendarDate& d) {
    // The remainder of a negative number is negative in C++ and would give characters below '0',
    // so such dates go through isoDate.
    if (d.year < 0 || d.month < 0 || d.day < 0) {
        line += isoDate(d);
        return;
    }
    char text[10] = {static_cast<char>('0' + d.year / 1000 % 10), static_cast<char>('0' + d.year / 100 % 10),
                     static_cast<char>('0' + d.year / 10 % 10),   static_cast<char>('0' + d.year % 10),
                     '-',
                     static_cast<char>('0' + d.month / 10 % 10),  static_cast<char>('0' + d.month % 10),
                     '-',
                     static_cast<char>('0' + d.day / 10 % 10),    static_cast<char>('0' + d.day % 10)};
    // The array has no terminating zero, so its size must be given.
    line.append(text, sizeof text);
}

// Lines of an output gathered into writes of some 64 KiB; what is left is written when told, or
// when it goes.
class GatheredLines {
public:
    // The reserve goes past the piece size, so that the line that crosses the limit normally fits
    // without the string growing.
    explicit GatheredLines(std::ostream& out) : out_(out) { text_.reserve(kPiece + 4096); }
    // Runs during an exception too, so lines gathered before a failure still come out, ahead of
    // the handler's own work.
    ~GatheredLines() { flush(); }
    // A copy would write the same gathered text a second time.
    GatheredLines(const GatheredLines&) = delete;
    GatheredLines& operator=(const GatheredLines&) = delete;

    std::string& text() { return text_; }  // a line is appended to it, then lineDone()
    void lineDone() {
        // Looked at only between lines, so a write ends at a line's end and may be somewhat longer
        // than kPiece.
        if (text_.size() >= kPiece) flush();
    }
    void flush() {
        out_.write(text_.data(), static_cast<std::streamsize>(text_.size()));
        text_.clear();
    }

private:
    static constexpr std::size_t kPiece = 64 * 1024;
    // Not owned: the stream must outlive this object, whose destructor still writes to it.
    std::ostream& out_;
    std::string text_;
};

// One line of list, appended to `line`: number, date, subject and its last day.
void listLine(std::string& line, int number, const IndexedBulletin& b) {
    appendNumber(line, number, 3);
    line += "  ";
    appendDate(line, b.date);
    line += "  ";
    appendCp437AsUtf8(line, b.subject);
    if (b.lastDay) {
        line += "  (expires ";
        appendDate(line, *b.lastDay);
        line += ")";
    }
    line += "\n";
}

// One line of what remove and trim took out, appended to `line`.
void removedLine(std::string& line, int number, const IndexedBulletin& b) {
    line += "Removed ";
    appendNumber(line, number);
    line += "  ";
    appendDate(line, b.date);
    line += "  ";
    appendCp437AsUtf8(line, b.subject);
    line += "\n";
}

// The bulletins of list --json, one object a line, written as they come.
class JsonList {
public:
    // The opening bracket is written here, but no destructor writes the closing one: close() must
    // be called once, after the last add().
    explicit JsonList(std::ostream& out) : out_(out) { out_ << "["; }
    void add(int number, const IndexedBulletin& b) {
        // The comma goes before an object, not after it, because the last one is not known while
        // they come. Number 1 is taken as the first, so numbering must start there.
        out_ << (number == 1 ? "\n" : ",\n") << "  {\"number\": " << number << ", \"date\": " << jsonString(isoDate(b.date))
             << ", \"subject\": " << jsonString(cp437ToUtf8(b.subject)) << ", \"lines\": " << b.bodyLines
             << ", \"expires\": " << (b.lastDay ? jsonString(isoDate(*b.lastDay)) : "null") << "}";
        any_ = true;
    }
    // Without any bulletin the result is "[]" on one line.
    void close() { out_ << (any_ ? "\n]\n" : "]\n"); }

private:
    std::ostream& out_;
    bool any_ = false;
};

// No news file exists yet: a board where nothing was posted holds no bulletins.
bool noNewsFilesYet(Files& files, const Settings& settings) {
    for (const auto* format : newsFormats())
        if (fileExists(files, format->newsPath(settings))) return false;
    return true;
}

// Takes the chosen bulletins out in one update, working in a folder of its own, and prints each
// that is taken out. Gives how many.
int takeOut(const ParsedCommand& command, CommandContext& context, Files& files, const Settings& settings,
            const BulletinChoice& choose) {
    NewsUpdateOptions options;
    options.waitLimit = waitLimitOf(command);
    options.onWaiting = waitingLine(context.err, command.name, settings.asciiPath);
    // Done before this run's own working folder is made.
    reclaimLeftWorkingFolders(files, settings, context.err);
    PrivateFolder work("dezidu-" + command.name);
    options.workingFolder = work.path();
    // Set by the update through onCommitted; the handler below uses it to tell a failure before
    // the change from one after it.
    bool committed = false;
    options.onCommitted = [&] { committed = true; };
    try {
        // Declared inside the try, so the gathered "Removed" lines are written before a handler
        // runs.
        GatheredLines lines(context.out);
        return takeOutBulletins(files, updatedFormats(), settings, options, choose, [&](int number, const IndexedBulletin& b) {
            removedLine(lines.text(), number, b);
            lines.lineDone();
        });
    } catch (const NewsFilesOutOfStep& e) {
        throw CommandFailure(std::string(e.what()) + "; nothing was changed");
    } catch (const PlatformError& e) {
        if (!committed) throw;
        // The number stays the same, but the text now says the removal stands, so that nobody
        // takes the failure for an unchanged board.
        throw PlatformError(e.number(), e.detail() + "; the bulletins are taken out: " + kFinishedLater);
    }
}

}  // namespace

int runListCommand(const ParsedCommand& command, CommandContext& context) {
    Files files(context.fileSystem);
    auto settings = loadCommandSettings(files);
    // No update runs while the files are read: they are all old or all new.
    auto reading = lockForReading(files, newsFormats(), settings, waitingLine(context.err, "list", settings.asciiPath));
    // Stays empty without --json; the callback picks the form of output by it.
    std::optional<JsonList> json;
    if (command.has("json")) json.emplace(context.out);
    NewsBulletins news;
    {
        // This scope ends before the parting is reported, so the listed lines are out by then.
        // With --json nothing is gathered and the final flush writes no bytes.
        GatheredLines lines(context.out);
        news = readNewsBulletins(files, newsFormats(), settings, [&](int number, const IndexedBulletin& b) {
            if (json) {
                json->add(number, b);
                return;
            }
            listLine(lines.text(), number, b);
            lines.lineDone();
        });
    }
    // Closed before the check below, so the array is complete even when the command then fails.
    if (json) json->close();
    if (news.partsAt != 0) throw CommandFailure(news.parting);
    return exit_status::success;
}

int runRemoveCommand(const ParsedCommand& command, CommandContext& context) {
    // All numbers are checked before a file is touched: one bad argument stops the whole command.
    std::vector<int> numbers;
    for (const auto& argument : command.arguments) {
        int number = wholeNumberArgument(argument, "a bulletin's number");
        if (number < 1) throw UsageError("bulletins are numbered from 1, as list shows them");
        numbers.push_back(number);
    }
    Files files(context.fileSystem);
    auto settings = loadCommandSettings(files);
    if (noNewsFilesYet(files, settings)) {
        context.out << "There are no bulletins yet (no news file exists); nothing was changed.\n";
        return exit_status::success;
    }
    // A number given twice counts once. The vector is kept beside the set for its order: with 5
    // bulletins, "remove 9 7" names 9 in the failure.
    std::set<int> chosen(numbers.begin(), numbers.end());
    takeOut(command, context, files, settings,
            {[&](int number, const IndexedBulletin&) { return chosen.count(number) > 0; },
             [&](int bulletins) {
                 for (int number : numbers)
                     if (number > bulletins)
                         throw CommandFailure("there is no bulletin " + std::to_string(number) + ": the news files hold " +
                                              std::to_string(bulletins) + "; nothing was changed");
             }});
    return exit_status::success;
}

int runTrimCommand(const ParsedCommand& command, CommandContext& context) {
    const auto* keep = command.value("keep");
    const auto* days = command.value("days");
    bool expired = command.has("expired");
    if (!keep && !days && !expired) throw UsageError("trim needs --keep N, --days D or --expired");
    // The 0 for a missing option is never compared, since the pointers are tested first. A given
    // --keep 0 does count and chooses every bulletin, as numbers start at 1.
    int keepCount = keep ? wholeNumberArgument(*keep, "--keep") : 0;
    int dayCount = days ? wholeNumberArgument(*days, "--days") : 0;
    // The clock's zone is read only for a choice by date.
    long today = days || expired ? daysSinceEpoch(context.today()) : 0;
    Files files(context.fileSystem);
    auto settings = loadCommandSettings(files);
    // -1 stands for no news file and skips the update; it ends in the same message as an update
    // that took nothing out.
    int taken = noNewsFilesYet(files, settings) ? -1 : 0;
    if (taken == 0)
        taken = takeOut(command, context, files, settings, {[&](int number, const IndexedBulletin& b) {
                                               // With --keep 10, bulletin 10 stays and 11 goes.
                                               bool beyondKeep = keep && number > keepCount;
                                               // With --days 30, a bulletin 30 days old stays and
                                               // one of 31 days goes.
                                               bool tooOld = days && today - daysSinceEpoch(b.date) > dayCount;
                                               // The last day itself still counts: a bulletin goes
                                               // from the day after it, and one without a last day
                                               // is not touched by --expired.
                                               bool pastItsDay = expired && b.lastDay && daysSinceEpoch(*b.lastDay) < today;
                                               // The rules add up: meeting one of those given is
                                               // enough.
                                               return beyondKeep || tooOld || pastItsDay;
                                           },
                                           {},
                                           keep || days});
    if (taken <= 0) context.out << "Nothing to take out; the news files are unchanged.\n";
    return exit_status::success;
}

}  // namespace dezidu
