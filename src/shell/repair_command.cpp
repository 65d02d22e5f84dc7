/*
 * Brings the news files in step with the one format named on the command line and prints what
 * changed. The source is settled first, then the settings are read, and both ways of running end
 * in one plan: a dry run only asks for it, a real run gets it back from the repair itself. The
 * report is written from that plan alone, so both list the same kinds of lines and differ in their
 * closing sentence.
 */
#include "shell/repair_command.hpp"

#include <ostream>

#include "platform/base/platform_error.hpp"
#include "platform/files/files.hpp"
#include "platform/files/private_folder.hpp"
#include "platform/machine/calendar_date.hpp"
#include "platform/machine/cp437.hpp"
#include "publish/news_formats.hpp"
#include "publish/news_repair.hpp"
#include "shell/command_line.hpp"
#include "shell/command_settings.hpp"
#include "shell/left_working_folders.hpp"
#include "shell/news_reading.hpp"

namespace dezidu {

namespace {

// Names are gathered while the search goes on, so a miss leaves the full list for the message,
// joined by " or ". A null `name` matches nothing and gets its own message.
const NewsFormat& formatNamed(const std::string* name) {
    std::string names;
    for (const auto* format : newsFormats()) {
        if (name && *name == format->name()) return *format;
        names += std::string(names.empty() ? "" : " or ") + format->name();
    }
    if (!name) throw UsageError("repair needs --from " + names + ": the news file to repair from");
    throw UsageError("--from takes " + names + ", not '" + *name + "'");
}

std::string bulletinWords(const RepairStep& step) {
    return "\"" + cp437ToUtf8(step.subject) + "\" of " + isoDate(step.date);
}

// One line for each change, naming the file changed.
std::string stepLine(const RepairStep& step, const std::string& changed, const std::string& source) {
    switch (step.kind) {
    case RepairStep::Kind::written:
        return changed + ": bulletin " + std::to_string(step.number) + " " + bulletinWords(step) + " written from " +
               source + " (it was missing)";
    case RepairStep::Kind::rewritten:
        return changed + ": bulletin " + std::to_string(step.number) + " " + bulletinWords(step) +
               " written again from " + source + " (it differed, line " + std::to_string(step.line) + ")";
    case RepairStep::Kind::takenOut:
        return changed + ": " + bulletinWords(step) + " (line " + std::to_string(step.line) + ") taken out (" + source +
               " does not hold it)";
    case RepairStep::Kind::replaced:
        return changed + ": lines " + std::to_string(step.line) + "-" + std::to_string(step.lastLine) +
               ", which cannot be read as a bulletin, replaced";
    }
    // Reached only by a kind that has no case above; the caller would then print a blank line.
    return {};
}

}  // namespace

int runRepairCommand(const ParsedCommand& command, CommandContext& context) {
    const auto& source = formatNamed(command.value("from"));
    bool dryRun = command.has("dry-run");
    Files files(context.fileSystem);
    auto settings = loadCommandSettings(files);
    auto formats = newsFormats();
    auto shown = [&](const NewsFormat& format) { return shownName(format.newsPath(settings)); };
    RepairPlan plan;
    try {
        if (dryRun) {
            plan = planRepair(files, formats, settings, source);
        } else {
            NewsUpdateOptions options;
            options.waitLimit = waitLimitOf(command);
            // Done before this run makes its own folder, so that one is not yet there to be found.
            reclaimLeftWorkingFolders(files, settings, context.err);
            PrivateFolder work(kRepairFolderPrefix);
            options.workingFolder = work.path();
            // Tells the two kinds of failure apart. Before the commit the error goes on as it is;
            // after it the files are already repaired, so the same error number is kept but the
            // words say so, lest the sysop take the repair as failed.
            bool committed = false;
            options.onCommitted = [&] { committed = true; };
            try {
                plan = repairNewsFiles(files, formats, settings, source, options);
            } catch (const PlatformError& e) {
                if (!committed) throw;
                throw PlatformError(e.number(), e.detail() + "; the news files are repaired: " + kFinishedLater);
            }
        }
    } catch (const RepairRefused& e) {
        throw CommandFailure(std::string(e.what()) + "; nothing was changed");
    }
    if (plan.oneFile) {
        context.out << "The settings name one file, " << shown(source) << ", for both: there is nothing to bring in step.\n";
        return exit_status::success;
    }
    for (const auto* format : plan.created) context.out << shown(*format) << ": does not exist; it is made\n";
    for (const auto& step : plan.steps) context.out << stepLine(step, shown(*step.format), shown(source)) << "\n";
    // Files made count as changes too: one created file with no steps gives 1, so the run does not
    // claim there was nothing to repair.
    std::size_t changes = plan.steps.size() + plan.created.size();
    if (changes == 0) {
        context.out << "The news files are in step with " << shown(source) << ": nothing to repair.\n";
    } else if (dryRun) {
        context.out << "Nothing was changed (--dry-run).\n";
    } else {
        context.out << "The news files are in step with " << shown(source) << " again.\n";
    }
    return exit_status::success;
}

}  // namespace dezidu
