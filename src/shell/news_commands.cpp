#include "shell/news_commands.hpp"

#include <algorithm>
#include <cstdio>
#include <ostream>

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

// One line of list, and of what remove and trim took out.
std::string listLine(int number, const IndexedBulletin& b) {
    char head[32];
    std::snprintf(head, sizeof head, "%3d  ", number);
    std::string expires = b.lastDay ? "  (expires " + isoDate(*b.lastDay) + ")" : "";
    return head + isoDate(b.date) + "  " + cp437ToUtf8(b.subject) + expires + "\n";
}

void printJson(std::ostream& out, const std::vector<IndexedBulletin>& bulletins) {
    out << "[";
    for (std::size_t i = 0; i < bulletins.size(); ++i) {
        const auto& b = bulletins[i];
        out << (i == 0 ? "\n" : ",\n") << "  {\"number\": " << i + 1 << ", \"date\": " << jsonString(isoDate(b.date))
            << ", \"subject\": " << jsonString(cp437ToUtf8(b.subject)) << ", \"lines\": " << b.bodyLines
            << ", \"expires\": " << (b.lastDay ? jsonString(isoDate(*b.lastDay)) : "null") << "}";
    }
    out << (bulletins.empty() ? "]\n" : "\n]\n");
}

// Takes the chosen bulletins out in one update, working in a folder of its own, and prints them.
// Gives the bulletins taken out.
std::vector<IndexedBulletin> takeOut(const ParsedCommand& command, CommandContext& context,
                                     const BulletinChoice& choose) {
    NewsUpdateOptions options;
    options.waitLimit = waitLimitOf(command);
    Files files(context.fileSystem);
    auto settings = loadCommandSettings(files);
    options.onWaiting = waitingLine(context.err, command.name, settings.asciiPath);
    reclaimLeftWorkingFolders(files, settings, context.err);
    PrivateFolder work("dezidu-" + command.name);
    options.workingFolder = work.path();
    std::vector<int> numbers;
    auto chooseAndRemember = [&](const std::vector<IndexedBulletin>& bulletins) {
        numbers = choose(bulletins);
        return numbers;
    };
    bool committed = false;
    options.onCommitted = [&] { committed = true; };
    std::vector<IndexedBulletin> taken;
    try {
        taken = takeOutBulletins(files, updatedFormats(), settings, options, chooseAndRemember);
    } catch (const NewsFilesOutOfStep& e) {
        throw CommandFailure(std::string(e.what()) + "; nothing was changed");
    } catch (const PlatformError& e) {
        if (!committed) throw;
        throw PlatformError(e.number(), e.detail() + "; the bulletins are taken out: " + kFinishedLater);
    }
    std::sort(numbers.begin(), numbers.end());
    numbers.erase(std::unique(numbers.begin(), numbers.end()), numbers.end());
    for (std::size_t i = 0; i < taken.size(); ++i)
        context.out << "Removed " << numbers[i] << "  " << isoDate(taken[i].date) << "  " << cp437ToUtf8(taken[i].subject)
                    << "\n";
    return taken;
}

}  // namespace

int runListCommand(const ParsedCommand& command, CommandContext& context) {
    Files files(context.fileSystem);
    auto settings = loadCommandSettings(files);
    // No update runs while the files are read: they are all old or all new.
    auto reading = lockForReading(files, newsFormats(), settings, waitingLine(context.err, "list", settings.asciiPath));
    auto news = readNewsBulletins(files, newsFormats(), settings);
    if (command.has("json")) {
        printJson(context.out, news.bulletins);
    } else {
        for (std::size_t i = 0; i < news.bulletins.size(); ++i)
            context.out << listLine(static_cast<int>(i) + 1, news.bulletins[i]);
    }
    if (news.partsAt != 0) throw CommandFailure(news.parting);
    return exit_status::success;
}

int runRemoveCommand(const ParsedCommand& command, CommandContext& context) {
    std::vector<int> numbers;
    for (const auto& argument : command.arguments) {
        int number = wholeNumberArgument(argument, "a bulletin's number");
        if (number < 1) throw UsageError("bulletins are numbered from 1, as list shows them");
        numbers.push_back(number);
    }
    takeOut(command, context, [&](const std::vector<IndexedBulletin>& bulletins) {
        for (int number : numbers)
            if (number > static_cast<int>(bulletins.size()))
                throw CommandFailure("there is no bulletin " + std::to_string(number) + ": the news files hold " +
                                     std::to_string(bulletins.size()) + "; nothing was changed");
        return numbers;
    });
    return exit_status::success;
}

int runTrimCommand(const ParsedCommand& command, CommandContext& context) {
    const auto* keep = command.value("keep");
    const auto* days = command.value("days");
    bool expired = command.has("expired");
    if (!keep && !days && !expired) throw UsageError("trim needs --keep N, --days D or --expired");
    int keepCount = keep ? wholeNumberArgument(*keep, "--keep") : 0;
    int dayCount = days ? wholeNumberArgument(*days, "--days") : 0;
    long today = daysSinceEpoch(context.today());
    auto taken = takeOut(command, context, [&](const std::vector<IndexedBulletin>& bulletins) {
        std::vector<int> numbers;
        for (std::size_t i = 0; i < bulletins.size(); ++i) {
            bool beyondKeep = keep && static_cast<int>(i) >= keepCount;
            bool tooOld = days && today - daysSinceEpoch(bulletins[i].date) > dayCount;
            bool pastItsDay = expired && bulletins[i].lastDay && daysSinceEpoch(*bulletins[i].lastDay) < today;
            if (beyondKeep || tooOld || pastItsDay) numbers.push_back(static_cast<int>(i) + 1);
        }
        return numbers;
    });
    if (taken.empty()) context.out << "Nothing to take out; the news files are unchanged.\n";
    return exit_status::success;
}

}  // namespace dezidu
