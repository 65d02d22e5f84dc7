#include "shell/composition.hpp"

#include <algorithm>
#include <string>
#include <vector>

#include "config/settings.hpp"
#include "editor/edit_text.hpp"
#include "editor/error_trap.hpp"
#include "platform/base/platform_error.hpp"
#include "platform/machine/line_input.hpp"
#include "platform/machine/platform.hpp"
#include "platform/machine/text_fields.hpp"
#include "platform/machine/termination.hpp"
#include "platform/machine/pc_colours.hpp"
#include "publish/news_formats.hpp"
#include "publish/publication.hpp"
#include "publish/update/news_paths.hpp"
#include "publish/update/rescue_copy.hpp"
#include "shell/rescue_notice.hpp"
#include "toolkit/boxes.hpp"
#include "toolkit/message_box.hpp"

namespace dezidu {

namespace {

// The box of a refusal's reason, below the message box and its shadow.
constexpr int kReasonTop = 18, kReasonLeft = 4, kReasonRight = 77;
constexpr std::size_t kReasonLines = 2;

std::string askSubject(Platform& machine) {
    auto& console = machine.console;
    console.setColour(kLightGrey, kBlack);
    console.clearScreen();
    console.setForeground(kWhite);
    console.print("Subject: ");
    console.setForeground(kLightGreen);
    return textField(readKeyboardLine(console, machine.keyboard));
}

// The body in the editor, in a window below the commands line; F2 saves it to dezidu.tmp.
int editBody(Platform& machine, KeyReader& keys, const std::string& subject) {
    auto& console = machine.console;
    console.setColour(kLightGrey, kBlack);
    console.clearScreen();
    console.setForeground(kLightCyan);
    console.printLine(" Commands: [F2] Save, [ESC] Abort, [^Y] Delete Line, [^U] Undo.");
    auto p = bulletinEditorParameters();
    try {
        EditText(machine, keys, p);
    } catch (TerminationRequested& request) {
        // Told to end while the bulletin is being written: what was typed goes to a file. When
        // even that fails, the failure is reported as any other, naming the copy it could not make.
        request.report = "the bulletin being written is kept in " +
                         keptWithPostCommand(writeRescueCopy(machine.files, p.text), subject);
        throw;
    }
    return p.editCode;
}

// The progress lines of a publication, each shown as soon as its step begins. Where the old news
// is large enough to take more than a moment, the line shows how far its copy has got.
class ProgressLines : public PublicationProgress {
public:
    explicit ProgressLines(Platform& machine) : machine_(machine) {}

    void stepBegins(PublicationStep step) override {
        auto& console = machine_.console;
        if (step != PublicationStep{newsFormats().front()->id()}) console.lineEnd();
        line_ = lineFor(step);
        row_ = console.cursor().row;
        console.printLine(line_);
        shownPercent_ = -1;
        machine_.present();
    }

    void oldNewsCopied(std::int64_t done, std::int64_t total) override {
        if (total < kShownFrom) return;
        int percent = static_cast<int>(done * 100 / total);
        if (percent == shownPercent_) return;
        shownPercent_ = percent;
        auto& console = machine_.console;
        auto after = console.cursor();
        console.locate(row_, static_cast<int>(line_.size()) + 1);
        console.print(std::to_string(percent) + "%");
        console.locate(after.row, after.col);
        machine_.present();
    }

private:
    // Old news of less than this is copied in a moment: its line shows no figure.
    static constexpr std::int64_t kShownFrom = std::int64_t{4} << 20;

    static std::string lineFor(PublicationStep step) {
        if (!step.building) return "Cleaning up ... ";
        return std::string("Formatting ") + newsFormat(*step.building).title() + " ... ";
    }

    Platform& machine_;
    std::string line_;
    int row_ = 1;
    int shownPercent_ = -1;
};

// The failure of a publication, with the body kept as a rescue copy.
PlatformError keptBody(Files& files, const PlatformError& failure, const std::string& subject) {
    try {
        auto kept = keptWithPostCommand(keepAsRescueCopy(files, kBodyFileName), subject);
        return PlatformError(failure.number(),
                             failure.detail() + "; the news files are unchanged, the bulletin is kept in " + kept);
    } catch (const PlatformError& rescue) {
        return PlatformError(failure.number(), failure.detail() + "; the news files are unchanged, the bulletin is left in " +
                                                   kBodyFileName + " (" + rescue.detail() + ")");
    }
}

// The reason, in words, broken at blanks into lines of at most `width` (a longer word is cut).
std::vector<std::string> reasonLines(const std::string& reason, std::size_t width) {
    std::vector<std::string> lines;
    std::string line;
    std::size_t at = 0;
    while (at < reason.size()) {
        std::size_t end = std::min(reason.find(' ', at), reason.size());
        std::string word = reason.substr(at, end - at);
        at = end + 1;
        if (!line.empty() && line.size() + 1 + word.size() > width) {
            lines.push_back(line);
            line.clear();
        }
        line += (line.empty() ? "" : " ") + word;
        while (line.size() > width) {
            lines.push_back(line.substr(0, width));
            line.erase(0, width);
        }
    }
    if (!line.empty()) lines.push_back(line);
    return lines;
}

// The refusal over the menu: the error in the message box, its reason in a box below, until a
// key is pressed.
void showRefusedPath(Platform& machine, const PlatformError& refused) {
    auto& console = machine.console;
    console.setColour(kYellow, kRed);  // as the menu's notices
    // The number, and its words where the error table has some.
    std::string title = "ERROR " + std::to_string(refused.number());
    auto words = errorMessage(refused.number(), 0);
    if (words.rfind("ERROR ", 0) != 0) title += ": " + words;
    ShowMessageBox(machine, title);
    std::string reason = refused.detail();
    for (auto& c : reason)
        if (static_cast<unsigned char>(c) < 32 || c == 127) c = '?';
    auto lines = reasonLines(reason, kReasonRight - kReasonLeft - 3);
    if (lines.size() > kReasonLines) lines.resize(kReasonLines);
    DrawBox(machine, kReasonTop, kReasonLeft, kReasonTop + kReasonLines + 1, kReasonRight);
    for (std::size_t i = 0; i < lines.size(); ++i) {
        console.locate(kReasonTop + 1 + static_cast<int>(i), kReasonLeft + 2);
        console.print(lines[i]);
    }
    machine.keyboard.waitForKey();
}

}  // namespace

EditParameters bulletinEditorParameters() {
    EditParameters p;
    p.text.clear();
    p.topRow = 3;
    p.leftCol = 2;
    p.bottomRow = 24;
    p.rightEdge = 78;
    p.cursorRow = 0;
    p.cursorCol = 0;
    p.topOffset = 0;
    p.viewOffset = 0;
    p.fileName = kBodyFileName;
    p.textAttr = makeAttr(kCyan, kBlue);
    p.frameAttr = makeAttr(kLightBlue, kBlue);
    p.wrapColumn = 70;
    p.editCode = edit_code::editing;
    return p;
}

CompositionEnd composeBulletin(Platform& machine, KeyReader& keys, const Settings& settings) {
    auto& console = machine.console;
    // A news path that cannot be published to is reported before anything is typed.
    try {
        checkNewsPaths(machine.files, updatedFormats(), settings);
    } catch (const PlatformError& refused) {
        showRefusedPath(machine, refused);
        return CompositionEnd::refused;
    }
    auto subject = askSubject(machine);
    int editCode = editBody(machine, keys, subject);
    console.clearScreen();
    console.setForeground(kYellow);
    if (editCode != edit_code::saved) return CompositionEnd::abandoned;

    ProgressLines progress(machine);
    NewsUpdateOptions options;
    options.onWaiting = [&](std::int64_t) {
        console.printLine("Waiting for another publication of those news files ... ");
        machine.present();
    };
    bool committed = false;
    options.onCommitted = [&] { committed = true; };
    try {
        publishBulletin(machine.files, settings, {subject, machine.today()}, &progress, options,
                        BodyForm{settings.pipeCodes});
    } catch (const PlatformError& failure) {
        // Once committed, the next run finishes the publication; before, nothing of it is in
        // the news files and the body is all there is of the bulletin.
        if (committed)
            throw PlatformError(failure.number(), failure.detail() + "; the bulletin is published: the next start " +
                                                      "finishes putting the news files in place");
        throw keptBody(machine.files, failure, subject);
    }

    console.setForeground(kLightCyan);
    console.lineEnd();
    console.printLine("Thanks for using Dezidu!");
    // The board shows the news files as they are; the viewer shows what a caller sees of them.
    console.setForeground(kLightGrey);
    console.printLine("To see the news as callers see it: dezidu view (dezidu check finds faults)");
    return CompositionEnd::published;
}

}  // namespace dezidu
