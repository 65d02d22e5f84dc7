#include "shell/edit_command.hpp"

#include <ostream>

#include "platform/base/platform_error.hpp"
#include "platform/files/file_system.hpp"
#include "platform/files/files.hpp"
#include "platform/files/host_file.hpp"
#include "platform/files/owned_file.hpp"
#include "platform/files/private_folder.hpp"
#include "platform/machine/cp437.hpp"
#include "publish/bulletin_edit.hpp"
#include "publish/colour_table.hpp"
#include "publish/news_formats.hpp"
#include "publish/pipe_codes.hpp"
#include "publish/readers/news_bulletins.hpp"
#include "shell/command_line.hpp"
#include "shell/command_settings.hpp"
#include "shell/left_working_folders.hpp"
#include "shell/post_command.hpp"

namespace dezidu {

namespace {

constexpr const char* kUndone = "nothing was changed";

std::vector<std::string> linesOf(std::string_view text) {
    std::vector<std::string> lines;
    std::size_t at = 0;
    while (at < text.size()) {
        auto lf = text.find('\n', at);
        auto end = lf == std::string_view::npos ? text.size() : lf;
        auto line = text.substr(at, end - at);
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        lines.emplace_back(line);
        at = end + 1;
    }
    return lines;
}

// The bulletin as it stands, and what the sysop is given to change.
struct Current {
    IndexedBulletin bulletin;
    BulletinIdentity identity;
    bool coloured = false;  // its body holds colours of pipe codes
    std::string text;       // its body as UTF-8, one line ended by LF for each of its lines
};

// The body's lines as typed: the blank the editor starts a text with, which ends the last line,
// is left out (typing the lines again puts it back); with pipe codes, the codes of its colours.
Current currentBulletin(const BulletinInFiles& held, const Settings& settings, bool codes) {
    Current current;
    current.bulletin = held.inEach.front();
    current.identity = held.identity;
    // The colours are in the file of the first format that carries them.
    std::string_view colouredBody = held.colouredBody;
    auto textColour = colourEntry(settings.textColour);
    if (!textColour.empty() && colouredBody.substr(0, textColour.size()) == textColour)
        colouredBody.remove_prefix(textColour.size());
    current.coloured = colouredBody.find('\x1b') != std::string_view::npos;
    auto lines = codes || current.coloured ? pipeCodedLines(linesOf(colouredBody)) : linesOf(held.body);
    if (!lines.empty() && !lines.back().empty() && lines.back().back() == ' ') lines.back().pop_back();
    for (const auto& line : lines) current.text += cp437ToUtf8(line) + "\n";
    return current;
}

// The new text from the sysop's editor, on a private file that holds the bulletin as it is.
// Nothing when the editor leaves it as it was; the file stays, named in the failure, when the
// editor fails after a change, so that nothing typed is lost.
class EditorRun {
public:
    EditorRun(CommandContext& context, int number) : context_(context), folder_("dezidu-edit") {
        file_ = folder_.path() + "/bulletin-" + std::to_string(number) + ".txt";
    }

    std::string run(const std::string& text) {
        auto& fs = context_.fileSystem;
        OwnedFile file(fs, file_, OpenFor::newExclusive, file_, "create");
        file.writeAll(text);
        file.close("write");
        auto editor = context_.environment("VISUAL");
        if (!editor) editor = context_.environment("EDITOR");
        if (!editor) editor = "vi";
        int status = context_.runEditor(*editor, file_);
        auto edited = readHostFile(fs, file_);
        if (status != 0) {
            std::string why = "the editor (" + *editor + ") ended with status " + std::to_string(status) + "; " + kUndone;
            throw CommandFailure(edited == text ? why : kept(why));
        }
        return edited;
    }

    // `why`, and where the text stays.
    std::string kept(const std::string& why) {
        folder_.keep();
        return why + ", the text is kept in " + file_;
    }
    const std::string& file() const { return file_; }

private:
    CommandContext& context_;
    PrivateFolder folder_;
    std::string file_;
};

void refuseOutOfStep(const BulletinInFiles& held, int number) {
    if (held.partsAt != 0) throw CommandFailure(held.parting + "; " + kUndone);
    if (!held.found)
        throw CommandFailure("there is no bulletin " + std::to_string(number) + ": the news files hold " +
                             std::to_string(held.count) + "; " + kUndone);
}

}  // namespace

int runEditCommand(const ParsedCommand& command, CommandContext& context) {
    int number = wholeNumberArgument(command.arguments[0], "a bulletin's number");
    if (number < 1) throw UsageError("bulletins are numbered from 1, as list shows them");
    bool dryRun = command.has("dry-run");
    if (command.has("plain") && !dryRun) throw UsageError("--plain goes with --dry-run");
    Files files(context.fileSystem);
    auto settings = loadCommandSettings(files);
    auto formats = newsFormats();
    // Only the bulletin edited is held: the files are read in step as far as it.
    auto held = readBulletinInFiles(files, formats, settings, number);
    refuseOutOfStep(held, number);
    bool codes = command.has("codes") || settings.pipeCodes;
    auto current = currentBulletin(held, settings, codes);
    codes = codes || current.coloured;

    BulletinEdit edit;
    edit.number = number;
    edit.was = current.identity;
    int replaced = 0;
    edit.subject = command.has("subject") ? postedSubject(command.value("subject"), StandIns::replace, replaced, kUndone)
                                          : current.bulletin.subject;
    if (command.has("redate")) edit.redated = context.today();
    edit.form.pipeCodes = codes;

    std::optional<EditorRun> editor;
    std::string text, source;
    if (command.arguments.size() > 1) {
        source = command.arguments[1] == "-" ? "standard input" : command.arguments[1];
        text = command.arguments[1] == "-" ? readStandardInput(context.in) : readHostFile(context.fileSystem, source);
    } else {
        editor.emplace(context, number);
        source = editor->file();
        text = editor->run(current.text);
    }
    bool sameText = text == current.text;
    try {
        edit.body = bodyLinesOf(postedBody(text, source, StandIns::replace, codes, replaced, kUndone));
    } catch (const UsageError& e) {
        throw UsageError(editor && !sameText ? editor->kept(e.what()) : e.what());
    } catch (const CommandFailure& e) {
        throw CommandFailure(editor && !sameText ? editor->kept(e.what()) : e.what());
    }

    if (dryRun) {
        auto format = command.has("plain") ? NewsFormatId::plain : NewsFormatId::ansi;
        context.out << editedBlock(newsFormat(format), settings, edit, current.bulletin.date);
        return exit_status::success;
    }
    auto unchanged = [&] {
        context.out << "Bulletin " << number << " is unchanged; nothing was written.\n";
        return exit_status::success;
    };
    if (sameText && edit.subject == current.bulletin.subject && !edit.redated) return unchanged();

    NewsUpdateOptions options;
    options.waitLimit = waitLimitOf(command);
    reclaimLeftWorkingFolders(files, settings, context.err);
    PrivateFolder work(kEditFolderPrefix);
    options.workingFolder = work.path();
    bool committed = false;
    options.onCommitted = [&] { committed = true; };
    try {
        if (!rewriteBulletin(files, formats, settings, options, edit)) return unchanged();
    } catch (const NewsFilesOutOfStep& e) {
        throw CommandFailure(std::string(e.what()) + "; " + kUndone);
    } catch (const BulletinMoved& e) {
        throw CommandFailure(std::string(e.what()) + "; " + kUndone);
    } catch (const PlatformError& e) {
        if (!committed) throw;
        throw PlatformError(e.number(), e.detail() + "; the bulletin is written again: " + kFinishedLater);
    }
    if (replaced > 0)
        context.err << "dezidu: edit: " << replaced
                    << (replaced == 1 ? " typographic character was" : " typographic characters were")
                    << " replaced by a plain stand-in\n";
    return exit_status::success;
}

}  // namespace dezidu
