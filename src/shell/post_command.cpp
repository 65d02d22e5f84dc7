#include "shell/post_command.hpp"

#include <cerrno>
#include <istream>
#include <iterator>

#include "platform/files/dos_path.hpp"
#include "platform/files/file_system.hpp"
#include "platform/files/files.hpp"
#include "platform/files/host_file.hpp"
#include "platform/base/platform_error.hpp"
#include "platform/files/private_folder.hpp"
#include "shell/composition.hpp"
#include "publish/news_files.hpp"
#include "publish/update/news_paths.hpp"
#include "shell/posted_text.hpp"
#include "publish/publication.hpp"
#include "shell/command_line.hpp"
#include "shell/command_settings.hpp"

namespace dezidu {

namespace {

constexpr const char* kEditedFileName = "bulletin.txt";

struct Post {
    CommandContext& context;
    Files& files;
    Settings settings;
    std::string subject;
    NewsUpdateOptions options;
    BodyForm form = {};
    std::optional<CalendarDate> lastDay = {};
    bool dryRun = false;
    NewsKind previewKind = NewsKind::coloured;

    // Publishes `utf8`, the body read from `source`, or with a dry run writes the block it would
    // put into the news file to standard output.
    void publish(const std::string& utf8, const std::string& source) {
        auto typed = postedBody(utf8, source, form.pipeCodes, "nothing was posted");
        // The body goes where the editor would have saved it, in a folder of this post's own, so
        // that a post never meets the working files of a full-screen run in the sysop's folder.
        PrivateFolder work("dezidu-post");
        int number = files.open(joinPath(work.path(), kBodyFileName), FileMode::output);
        files.write(number, typed);
        files.close(number);
        Bulletin bulletin{subject, context.today(), lastDay};
        if (dryRun) {
            context.out << bulletinPreview(files, settings, bulletin, previewKind, work.path(), form);
            return;
        }
        options.workingFolder = work.path();
        bool committed = false;
        options.onCommitted = [&] { committed = true; };
        try {
            publishBulletin(files, settings, bulletin, nullptr, options, form);
        } catch (const PlatformError& e) {
            if (!committed) throw;
            throw PlatformError(e.number(), e.detail() + "; the bulletin is published: " + kFinishedLater);
        }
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
    return dateOfDayNumber(dayNumber(today) + count - 1);
}

void createEmptyFile(FileSystem& fs, const std::string& path) {
    int fd = fs.open(path, OpenFor::newExclusive);
    if (fd < 0 || fs.close(fd) != 0) throwSystemError(errno, "create " + path);
}

// The body written in the sysop's editor. Whatever keeps it from being posted, the file stays
// and its name is given, so nothing typed is lost.
void postFromEditor(Post& post) {
    auto& context = post.context;
    PrivateFolder folder("dezidu-edit");
    std::string file = folder.path() + "/" + kEditedFileName;
    createEmptyFile(context.fileSystem, file);
    auto editor = context.environment("VISUAL");
    if (!editor) editor = context.environment("EDITOR");
    if (!editor) editor = "vi";
    auto kept = [&](const std::string& why) {
        folder.keep();
        return why + "; nothing was posted, the text is kept in " + file;
    };
    int status = context.runEditor(*editor, file);
    if (status != 0) throw CommandFailure(kept("the editor (" + *editor + ") ended with status " + std::to_string(status)));
    try {
        post.publish(readHostFile(context.fileSystem, file), file);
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

}  // namespace

std::string postedSubject(const std::string* given, const std::string& undone) {
    if (!given) throw UsageError("the subject is missing (-s SUBJECT)");
    if (given->find_first_of("\r\n") != std::string::npos) throw UsageError("the subject must be one line");
    std::vector<std::string> lines;
    try {
        lines = postedLines(*given);
    } catch (const PostedTextError& e) {
        throw CommandFailure("the subject, column " + std::to_string(e.column()) + ": " + e.reason() + "; " + undone);
    }
    if (isBlank(lines)) throw UsageError("the subject is empty");
    if (lines[0].find('\t') != std::string::npos) throw CommandFailure("the subject holds a tab; " + undone);
    return lines[0];
}

std::string postedBody(const std::string& utf8, const std::string& source, bool pipeCodes, const std::string& undone) {
    std::vector<std::string> lines;
    try {
        lines = postedLines(utf8);
    } catch (const PostedTextError& e) {
        throw CommandFailure(source + ", " + e.what() + "; " + undone);
    }
    if (isBlank(lines)) throw UsageError("the body in " + source + " is empty");
    return typedBody(lines, bulletinEditorParameters().wrapColumn, pipeCodes);
}

int runPostCommand(const ParsedCommand& command, CommandContext& context) {
    bool edit = command.has("edit");
    if (edit && !command.arguments.empty()) throw UsageError("--edit takes no FILE");
    auto subject = postedSubject(command.value("subject"), "nothing was posted");
    NewsUpdateOptions options;
    options.waitLimit = waitLimitOf(command);
    Files files(context.fileSystem);
    Post post{context, files, loadCommandSettings(files), subject, options};
    post.form.pipeCodes = command.has("codes") || post.settings.pipeCodes;
    post.dryRun = command.has("dry-run");
    post.lastDay = lastDayOf(command, context.today());
    if (command.has("plain") && !post.dryRun) throw UsageError("--plain goes with --dry-run");
    if (command.has("plain")) post.previewKind = NewsKind::plain;
    if (edit) {
        postFromEditor(post);
    } else if (command.arguments.empty() || command.arguments[0] == "-") {
        post.publish(readStandardInput(context.in), "standard input");
    } else {
        const auto& name = command.arguments[0];
        post.publish(readHostFile(context.fileSystem, name), name);
    }
    return exit_status::success;
}

}  // namespace dezidu
