#include "shell/post_command.hpp"

#include <istream>
#include <iterator>

#include "platform/files/dos_path.hpp"
#include "platform/files/file_system.hpp"
#include "platform/files/files.hpp"
#include "platform/files/host_file.hpp"
#include "platform/files/owned_file.hpp"
#include "platform/base/platform_error.hpp"
#include "platform/files/private_folder.hpp"
#include "platform/machine/cp437.hpp"
#include "publish/news_files.hpp"
#include "publish/readers/news_step.hpp"
#include "publish/update/news_lock.hpp"
#include "publish/update/news_paths.hpp"
#include "shell/rescue_notice.hpp"
#include "shell/composition.hpp"
#include "shell/posted_text.hpp"
#include "publish/news_formats.hpp"
#include "publish/publication.hpp"
#include "shell/command_line.hpp"
#include "shell/command_settings.hpp"
#include "shell/left_working_folders.hpp"

namespace dezidu {

namespace {

constexpr const char* kEditedFileName = "bulletin.txt";
constexpr const char* kNothingPosted = "; nothing was posted";

struct Post {
    CommandContext& context;
    Files& files;
    Settings settings;
    std::string subject;
    NewsUpdateOptions options;
    bool cp437 = false;       // the body is CP437 as the editor saves it, not UTF-8
    StandIns standIns = StandIns::replace;
    bool force = false;       // posted even on news files out of step
    int replaced = 0;         // characters replaced by their stand-ins
    BodyForm form = {};
    std::optional<CalendarDate> lastDay = {};
    bool dryRun = false;
    NewsFormatId previewFormat = NewsFormatId::ansi;

    // The bytes the editor would have saved for the body `bytes`, read from `source`.
    std::string savedText(const std::string& bytes, const std::string& source) {
        try {
            if (cp437) {
                if (isBlankText(bytes)) throw UsageError("the body in " + source + " is empty");
                return savedBody(bytes);
            }
        } catch (const PostedTextError& e) {
            throw CommandFailure(source + ", " + e.what() + kNothingPosted);
        }
        return postedBody(bytes, source, standIns, form.pipeCodes, replaced, kNothingPosted + 2);
    }

    // Publishes the body `bytes`, read from `source`, or with a dry run writes the block it would
    // put into the news file to standard output.
    void publish(const std::string& bytes, const std::string& source) {
        auto body = savedText(bytes, source);
        // The body goes where the editor would have saved it, in a folder of this post's own, so
        // that a post never meets the working files of a full-screen run in the sysop's folder.
        reclaimLeftWorkingFolders(files, settings, context.err);
        PrivateFolder work(kPostFolderPrefix);
        int number = files.open(joinPath(work.path(), kBodyFileName), FileMode::output);
        files.write(number, body);
        files.close(number);
        Bulletin bulletin{subject, context.today(), lastDay};
        if (dryRun) {
            // What a post would refuse, the dry run refuses too, with the files read as a post
            // reads them: while no update runs.
            if (!force) {
                auto reading = lockForReading(files, newsFormats(), settings, options.onWaiting);
                refuseOutOfStep(nullptr);
            }
            context.out << bulletinPreview(files, settings, bulletin, newsFormat(previewFormat), work.path(), form);
            return;
        }
        options.workingFolder = work.path();
        bool committed = false;
        options.onCommitted = [&] { committed = true; };
        if (!force) options.beforeWriting = [&](const NewsWorkFiles& news) { refuseOutOfStep(&news); };
        try {
            publishBulletin(files, settings, bulletin, nullptr, options, form);
        } catch (const PlatformError& e) {
            if (!committed) throw;
            throw PlatformError(e.number(), e.detail() + "; the bulletin is published: " + kFinishedLater);
        }
    }

    // A bulletin put on top of files out of step is in one of them only at the top, and
    // list, remove and trim refuse the files from then on. `news`: the files the update replaces,
    // as it worked them out under its lock; none: the news paths of the settings.
    void refuseOutOfStep(const NewsWorkFiles* news) {
        auto parting = howNewsFilesPart(files, newsFormats(), settings, news);
        if (parting.empty()) return;
        throw CommandFailure("the news files are out of step (" + parting +
                             "): 'dezidu check' shows where, 'dezidu repair --from plain' (or ansi) brings them back "
                             "in step, --force posts anyway" + kNothingPosted);
    }
};

// The last day of --expires YYYY-MM-DD or --days N (1: today); none without either. A day
// already past is taken: the next trim --expired takes the bulletin out.
std::optional<CalendarDate> lastDayOf(const ParsedCommand& command, CalendarDate today) {
    const auto* expires = command.value("expires");
    const auto* days = command.value("days");
    if (expires && days) throw UsageError("--expires and --days both give the last day: give one");
    if (expires) {
        auto day = parseIsoDate(*expires);
        if (!day) throw UsageError("--expires takes a day of the calendar as YYYY-MM-DD, not '" + *expires + "'");
        return day;
    }
    if (!days) return std::nullopt;
    int count = wholeNumberArgument(*days, "--days");
    if (count < 1) throw UsageError("--days counts from 1, today");
    return dateOfDaysSinceEpoch(daysSinceEpoch(today) + count - 1);
}

void createEmptyFile(FileSystem& fs, const std::string& path) {
    OwnedFile file(fs, path, OpenFor::newExclusive, path, "create");
    file.close("create");
}

// The body written in the sysop's editor. Whatever keeps it from being posted, a file that holds
// text stays and its name is given, so nothing typed is lost; an empty one goes with its folder.
void postFromEditor(Post& post) {
    auto& context = post.context;
    PrivateFolder folder("dezidu-edit");
    std::string file = folder.path() + "/" + kEditedFileName;
    createEmptyFile(context.fileSystem, file);
    auto editor = context.environment("VISUAL");
    if (!editor) editor = context.environment("EDITOR");
    if (!editor) editor = "vi";
    auto kept = [&](std::string why) {
        if (!why.ends_with(kNothingPosted)) why += kNothingPosted;
        std::string text;
        try {
            text = readHostFile(context.fileSystem, file);
        } catch (const PlatformError&) {
            text = "?";  // unreadable: kept, so that nothing is thrown away unseen
        }
        if (isBlankText(text)) return why;
        folder.keep();
        return why + ", the text is kept in " + file + "; to post it: dezidu post -s " +
               shellQuoted(cp437ToUtf8(post.subject)) + " " + shellQuoted(file);
    };
    int status = context.runEditor(*editor, file);
    if (status != 0) throw CommandFailure(kept("the editor (" + *editor + ") ended with status " + std::to_string(status)));
    try {
        auto text = readHostFile(context.fileSystem, file);
        if (isBlankText(text)) throw UsageError("the text was left empty in the editor");
        post.publish(text, file);
        if (post.dryRun) {
            // Only shown: the text stays, to be posted once it is right.
            folder.keep();
            context.err << "dezidu: post: nothing was posted; the text is kept in " << file << "\n";
        }
    } catch (const UsageError& e) {
        throw UsageError(kept(e.what()));
    } catch (const CommandFailure& e) {
        throw CommandFailure(kept(e.what()));
    } catch (const PlatformError& e) {
        throw CommandFailure(kept(e.detail() + " (error " + std::to_string(e.number()) + ")"));
    }
}

// The widest line callers see whole on a screen of 80 columns.
constexpr int kWidestLine = 79;
constexpr std::string_view kLabel = "Subject : ";

}  // namespace

std::string postedSubject(const std::string* given, StandIns standIns, int& replaced, const std::string& undone) {
    if (!given) throw UsageError("the subject is missing (-s SUBJECT)");
    if (given->find_first_of("\r\n") != std::string::npos) throw UsageError("the subject must be one line");
    PostedLines posted;
    try {
        posted = postedLines(*given, standIns);
    } catch (const PostedTextError& e) {
        throw CommandFailure("the subject, column " + std::to_string(e.column()) + ": " + e.reason() + "; " + undone);
    }
    if (isBlank(posted.lines)) throw UsageError("the subject is empty");
    const auto& subject = posted.lines[0];
    if (subject.find('\t') != std::string::npos) throw CommandFailure("the subject holds a tab; " + undone);
    auto width = static_cast<int>(kLabel.size() + subject.size());
    if (width > kWidestLine)
        throw CommandFailure("the subject makes its line " + std::to_string(width) + " columns wide; at most " +
                             std::to_string(kWidestLine) + " fit (a subject of " +
                             std::to_string(kWidestLine - static_cast<int>(kLabel.size())) +
                             " characters); " + undone);
    replaced += posted.replaced;
    return subject;
}

std::string postedBody(const std::string& utf8, const std::string& source, StandIns standIns, bool pipeCodes,
                       int& replaced, const std::string& undone) {
    PostedLines posted;
    try {
        posted = postedLines(utf8, standIns);
    } catch (const PostedTextError& e) {
        throw CommandFailure(source + ", " + e.what() + "; " + undone);
    }
    if (isBlank(posted.lines)) throw UsageError("the body in " + source + " is empty");
    replaced += posted.replaced;
    return typedBody(posted.lines, bulletinEditorParameters().wrapColumn, pipeCodes);
}

int runPostCommand(const ParsedCommand& command, CommandContext& context) {
    bool edit = command.has("edit");
    if (edit && !command.arguments.empty()) throw UsageError("--edit takes no FILE");
    auto standIns = command.has("strict") ? StandIns::refuse : StandIns::replace;
    int replaced = 0;
    auto subject = postedSubject(command.value("subject"), standIns, replaced, kNothingPosted + 2);
    NewsUpdateOptions options;
    options.waitLimit = waitLimitOf(command);
    Files files(context.fileSystem);
    Post post{context, files, loadCommandSettings(files), subject, options};
    post.options.onWaiting = waitingLine(context.err, "post", post.settings.asciiPath);
    post.cp437 = command.has("cp437");
    post.standIns = standIns;
    post.force = command.has("force");
    post.replaced = replaced;
    post.form.pipeCodes = command.has("codes") || post.settings.pipeCodes;
    post.dryRun = command.has("dry-run");
    post.lastDay = lastDayOf(command, context.today());
    if (command.has("plain") && !post.dryRun) throw UsageError("--plain goes with --dry-run");
    if (command.has("plain")) post.previewFormat = NewsFormatId::plain;
    if (edit) {
        postFromEditor(post);
    } else if (command.arguments.empty() || command.arguments[0] == "-") {
        post.publish(readStandardInput(context.in), "standard input");
    } else {
        const auto& name = command.arguments[0];
        post.publish(readHostFile(context.fileSystem, name), name);
    }
    if (post.replaced > 0)
        context.err << "dezidu: post: " << post.replaced
                    << (post.replaced == 1 ? " typographic character was" : " typographic characters were")
                    << " replaced by a plain stand-in (--strict refuses them)\n";
    return exit_status::success;
}

}  // namespace dezidu
