// The editor's call: entry, the key loop with its dispatch table, and the end sequence.
#include "editor/editor.hpp"

#include "platform/machine/key_codes.hpp"
#include "platform/machine/platform.hpp"
#include "toolkit/key_reader.hpp"
#include "toolkit/tab_expansion.hpp"
#include "toolkit/video.hpp"

namespace dezidu {

namespace {

int bringInto(int value, int low, int high) {
    if (value < low) return low;
    if (value > high) return high;
    return value;
}

}  // namespace

void EditText(Platform& machine, KeyReader& keys, EditParameters& p) { Editor(machine, keys, p).run(); }

Editor::Editor(Platform& machine, KeyReader& keys, EditParameters& p)
    : machine_(machine), keys_(keys), p_(p), trap_(machine) {}

void Editor::run() {
    enter();
    while (pass()) {
    }
    finish();
}

void Editor::enter() {
    trap_.step(step_at::emptyText, [&] {
        if (!p_.text.empty()) return;
        machine_.checkStringLength(3);
        p_.text = " \r\n";
    });
    trap_.step(step_at::expandTabs, [&] {
        if (p_.text.find('\t') == std::string::npos) return;
        auto expanded = p_.text;
        ExpandTabs(expanded);
        machine_.checkStringLength(expanded.size());
        p_.text = std::move(expanded);
    });
    trap_.step(step_at::videoSegment, [&] { videoSegment_ = VideoSegment(); });
    trap_.step(step_at::clampCursor, [&] {
        p_.cursorRow = bringInto(p_.cursorRow, p_.topRow, p_.bottomRow);
        p_.cursorCol = bringInto(p_.cursorCol, p_.leftCol, p_.rightEdge);
        // Offsets below their range mean the start of the text and no sideways scrolling.
        if (p_.topOffset < 0) p_.topOffset = 0;
        if (p_.viewOffset < 0) p_.viewOffset = 0;
    });
    trap_.step(step_at::readLocks, [&] { lockStates_ = machine_.keyboard.lockStates(); });
    trap_.step(step_at::entryFrame, [&] { drawWindowFrame(); });
    trap_.step(step_at::entryStatus, [&] { DrawStatus(); });
}

bool Editor::pass() {
    trap_.step(step_at::redraw, [&] { RedrawWindow(); });
    if (p_.editCode == edit_code::drawOnly) return false;
    if (p_.editCode == edit_code::enterPressed) {
        enterEnds_ = true;
        p_.editCode = edit_code::editing;
    }
    trap_.step(step_at::placeCursor, [&] { placeCursor(); });
    auto key = waitForKey();
    trap_.step(step_at::command, [&] { handleKey(key); });
    return p_.editCode == edit_code::editing;
}

// Blocks in the keyboard between passes, the screen presented first; each pass looks at the lock
// states first, so that a lock key shows in the status text even when no key comes.
std::string Editor::waitForKey() {
    for (;;) {
        trap_.step(step_at::lockPoll, [&] {
            auto states = machine_.keyboard.lockStates();
            if (states == lockStates_) return;
            lockStates_ = states;
            DrawStatus();
            placeCursor();
        });
        std::string key;
        trap_.step(step_at::readKey, [&] { key = keys_.GetKey(); });
        if (!key.empty()) return key;
        trap_.step(step_at::waitForInput, [&] {
            machine_.present();
            machine_.keyboard.waitForInput();
        });
    }
}

void Editor::finish() {
    if (!zoomed_) return;
    trap_.step(step_at::leaveZoom, [&] { ToggleZoom(); });
    trap_.step(step_at::endFrame, [&] { drawWindowFrame(); });
    trap_.step(step_at::endStatus, [&] { DrawStatus(); });
    trap_.step(step_at::endRedraw, [&] { RedrawWindow(); });
}

// A printable character (a byte from 32 to 126, or one of the characters 128-255) is typed; every other key is looked up in the
// table, in its order. A key that is in neither changes nothing.
void Editor::handleKey(const std::string& key) {
    static const struct {
        std::string key;
        void (Editor::*command)();
    } kCommands[] = {
        {ordinaryKey(ascii::Tab), &Editor::typeTab},
        {ordinaryKey(ascii::Enter), &Editor::pressEnter},
        {ordinaryKey(ascii::Backspace), &Editor::backspace},
        {extendedKey(scan::Del), &Editor::deleteCharacter},
        {ordinaryKey(ascii::CtrlY), &Editor::deleteLine},
        {ordinaryKey(ascii::CtrlU), &Editor::undeleteLine},
        {extendedKey(scan::F2), &Editor::saveAndEnd},
        {ordinaryKey(ascii::Esc), &Editor::abandon},
        {extendedKey(scan::Down), &Editor::cursorDown},
        {extendedKey(scan::Up), &Editor::cursorUp},
        {extendedKey(scan::End), &Editor::cursorEnd},
        {extendedKey(scan::Home), &Editor::cursorHome},
        {extendedKey(scan::Right), &Editor::cursorRight},
        {extendedKey(scan::Left), &Editor::cursorLeft},
        {extendedKey(scan::PgDn), &Editor::pageDownWhenFull},
        {extendedKey(scan::PgUp), &Editor::PageUp},
        {extendedKey(scan::F5), &Editor::ToggleZoom},
    };
    if (isTypedCharacter(key)) return typeCharacter(key[0]);
    for (const auto& entry : kCommands)
        if (entry.key == key) return (this->*entry.command)();
}

}  // namespace dezidu
