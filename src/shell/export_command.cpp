/*
 * Writes the news as a web page, an Atom feed or both. The options are checked before any news is
 * read; then the settings are loaded, the reading lock is taken and the ANSI news file is opened.
 * Page and feed go through the same output helper, page first, and each writer gets an opener
 * rather than an open file, so it can start again from the top of the news.
 */
#include "shell/export_command.hpp"

#include <functional>
#include <ostream>
#include <string_view>

#include "config/settings.hpp"
#include "platform/base/platform_error.hpp"
#include "platform/files/atomic_file.hpp"
#include "platform/files/file_steps.hpp"
#include "platform/files/file_system.hpp"
#include "platform/files/files.hpp"
#include "publish/news_formats.hpp"
#include "publish/readers/news_source.hpp"
#include "publish/update/news_lock.hpp"
#include "publish/update/news_update.hpp"
#include "publish/web/news_feed.hpp"
#include "publish/web/news_page.hpp"
#include "shell/command_line.hpp"
#include "shell/command_settings.hpp"
#include "shell/news_reading.hpp"

namespace dezidu {

namespace {

using Writer = std::function<void(const std::function<void(std::string_view)>&)>;

// Writes to standard output for "-", else replaces the file in one step.
void writeOutput(CommandContext& context, const std::string& name, const Writer& writer) {
    if (name == "-") {
        writer([&](std::string_view text) { context.out.write(text.data(), static_cast<std::streamsize>(text.size())); });
        context.out.flush();
        return;
    }
    // The commit comes last on purpose: a writer that throws leaves this function before it, so a
    // half-written text is not put in place under the name.
    AtomicReplacement file(context.fileSystem, name);
    writer([&](std::string_view text) { writeAllTo(context.fileSystem, file.fd(), text, name); });
    file.commit();
}

}  // namespace

int runExportCommand(const ParsedCommand& command, CommandContext& context) {
    const auto* page = command.value("html");
    const auto* feed = command.value("feed");
    if (!page && !feed) throw UsageError("give --html FILE, --feed FILE or both");
    // An option that was not given is a null pointer here and is passed over; only a name given as
    // empty is refused.
    for (const auto* name : {page, feed})
        if (name && name->empty()) throw UsageError("the name of FILE is empty");
    Files files(context.fileSystem);
    auto settings = loadCommandSettings(files);
    // The news is read as a stream, a few times over, under the lock that keeps updates out meanwhile.
    auto reading = lockForReading(files, newsFormats(), settings, waitingLine(context.err, "export", settings.asciiPath));
    const auto& name = newsFormat(NewsFormatId::ansi).newsPath(settings);
    auto hostPath = files.hostPath(name);
    auto ansi = openNewsFile(context.fileSystem, hostPath, shownName(name));
    auto status = ansi->status();
    // Each call opens the file anew, which gives every pass its own reading position. The lambda
    // holds references to locals of this function, so it must not outlive the call.
    NewsOpener open = [&]() -> std::unique_ptr<ByteSource> { return openNewsFile(context.fileSystem, hostPath, shownName(name)); };
    // Device, inode, size and modification time identify the very file the page is drawn from;
    // they are taken while the reading lock is held.
    AnsiIdentity drawnFrom{status.device, status.inode, status.size, status.modified};
    if (page)
        writeOutput(context, *page, [&](const auto& out) {
            writeNewsPage(open, pageOptionsOf(settings), PageOut{out, {}}, drawnFrom, nullptr);
        });
    if (feed)
        writeOutput(context, *feed,
                    [&](const auto& out) { writeNewsFeed(open, feedOptionsOf(settings, context.today()), out); });
    return exit_status::success;
}

}  // namespace dezidu
