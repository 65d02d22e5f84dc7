#include "shell/composition.hpp"

#include "config/settings.hpp"
#include "editor/edit_text.hpp"
#include "platform/base/platform_error.hpp"
#include "platform/machine/line_input.hpp"
#include "platform/machine/platform.hpp"
#include "platform/machine/text_fields.hpp"
#include "platform/machine/termination.hpp"
#include "publish/publication.hpp"
#include "publish/update/news_paths.hpp"
#include "publish/update/rescue_copy.hpp"

namespace dezidu {

namespace {

constexpr int kLightGrey = 7, kBlack = 0, kLightGreen = 10, kLightCyan = 11, kYellow = 14, kWhite = 15;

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
int editBody(Platform& machine, KeyReader& keys) {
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
        request.report = "the bulletin being written is kept in " + writeRescueCopy(machine.files, p.text);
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
        if (step != PublicationStep::plainNews) console.lineEnd();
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

    static const char* lineFor(PublicationStep step) {
        switch (step) {
        case PublicationStep::plainNews: return "Formatting ASCII News File ... ";
        case PublicationStep::colouredNews: return "Formatting ANSI News File ... ";
        case PublicationStep::puttingInPlace: return "Cleaning up ... ";
        }
        return "";
    }

    Platform& machine_;
    std::string line_;
    int row_ = 1;
    int shownPercent_ = -1;
};

// The failure of a publication, with the body kept as a rescue copy.
PlatformError keptBody(Files& files, const PlatformError& failure) {
    try {
        auto kept = keepAsRescueCopy(files, kBodyFileName);
        return PlatformError(failure.number(),
                             failure.detail() + "; the news files are unchanged, the bulletin is kept in " + kept);
    } catch (const PlatformError& rescue) {
        return PlatformError(failure.number(), failure.detail() + "; the news files are unchanged, the bulletin is left in " +
                                                   kBodyFileName + " (" + rescue.detail() + ")");
    }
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
    p.textAttr = 0x13;   // cyan on blue
    p.frameAttr = 0x19;  // light blue on blue
    p.wrapColumn = 70;
    p.editCode = edit_code::editing;
    return p;
}

CompositionEnd composeBulletin(Platform& machine, KeyReader& keys, const Settings& settings) {
    auto& console = machine.console;
    // A news path that cannot be published to is reported before anything is typed, on the
    // cleared screen the subject would be asked on.
    console.setColour(kLightGrey, kBlack);
    console.clearScreen();
    checkNewsPaths(machine.files, settings);
    auto subject = askSubject(machine);
    int editCode = editBody(machine, keys);
    console.clearScreen();
    console.setForeground(kYellow);
    if (editCode != edit_code::saved) return CompositionEnd::abandoned;

    ProgressLines progress(machine);
    NewsUpdateOptions options;
    options.onWaiting = [&] {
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
        throw keptBody(machine.files, failure);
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
