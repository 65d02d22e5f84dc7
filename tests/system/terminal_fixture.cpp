/*
 * Turns PC screen data into what a terminal should show and checks captured screens against it,
 * and gives terminal tests their folder contents, session start and first step to the menu.
 * Attributes are split into foreground bits 0-3 and background bits 4-6, and both pass through
 * terminalColour before they are compared with a cell. Rows, columns and menu items count from 1,
 * so each index into a screen or table takes 1 off. Images and settings go into the folder before
 * start, and reachMenu then drives the running session.
 */
#include "system/terminal_fixture.hpp"

#include <algorithm>
#include <iterator>
#include <stdexcept>

#include "platform/machine/cp437.hpp"
#include "support/settings_text.hpp"

namespace dezidu::testing {

ScreenImage readScreenImage(const std::filesystem::path& file) {
    auto bytes = readFile(file);
    // The exact size keeps the unchecked indexing below in range: the last cell, 1999, reads bytes
    // 4005 and 4006 of 4007.
    if (bytes.size() != 7 + 4000) throw std::runtime_error(file.string() + " is not a full-screen image");
    ScreenImage cells;
    for (std::size_t i = 0; i < cells.size(); ++i)
        cells[i] = {static_cast<std::uint8_t>(bytes[7 + 2 * i]), static_cast<std::uint8_t>(bytes[8 + 2 * i])};
    return cells;
}

std::filesystem::path builtScreenImage(const char* name) { return std::filesystem::path(DEZIDU_BINARY_DIR) / "data" / name; }

std::string glyphOf(std::uint8_t ch) { return cp437ToUtf8(std::string(1, static_cast<char>(ch))); }

int terminalColour(int pcColour) {
    // Blue and red trade places, as do cyan and brown, while bit 3 (bright) passes through: 14
    // gives 3 + 8 = 11, and 4 gives 1.
    constexpr int kAnsiOfPc[8] = {0, 4, 2, 6, 1, 5, 3, 7};
    return kAnsiOfPc[pcColour & 7] + (pcColour & 8);
}

std::string rowText(const StyledScreen& screen, int row) {
    std::string text;
    for (const auto& cell : screen[static_cast<std::size_t>(row - 1)]) text += cell.glyph;
    return text;
}

bool isBlank(const TerminalCell& cell) { return cell.glyph == " " || cell.glyph == "\u00A0"; }

bool isLineDrawingGlyph(const std::string& glyph) {
    static const std::string kLineDrawing[] = {
        "\u2518", "\u2510", "\u250C", "\u2514", "\u253C", "\u2500", "\u251C", "\u2524", "\u2534", "\u252C",
        "\u2502", "\u2592", "\u2591", "\u2588", "\u25C6", "\u00B0", "\u00B1", "\u00B7", "\u2190", "\u2192",
        "\u2191", "\u2193", "\u2264", "\u2265", "\u03C0", "\u2260", "\u00A3"};
    return std::find(std::begin(kLineDrawing), std::end(kLineDrawing), glyph) != std::end(kLineDrawing);
}

bool itemShownIn(const StyledScreen& screen, const MenuItem& item, std::uint8_t attr) {
    std::string text = item.text;
    for (std::size_t i = 0; i < text.size(); ++i) {
        // Nothing checks the bounds here, so an item must lie wholly within its row. Each cell is
        // compared with a single byte, so item texts must be plain ASCII.
        const auto& cell = screen[item.row - 1][item.col - 1 + i];
        if (cell.glyph != std::string(1, text[i])) return false;
        if (cell.bg != terminalColour((attr >> 4) & 7)) return false;
        if (!isBlank(cell) && cell.fg != terminalColour(attr & 15)) return false;
    }
    return true;
}

bool menuSelectionIs(const StyledScreen& screen, int selected) {
    for (int item = 1; item <= 3; ++item)
        if (!itemShownIn(screen, kMenuItems[item - 1], item == selected ? kSelectedAttr : kNormalAttr)) return false;
    return true;
}

void TerminalTest::SetUp() {
    // The skip returns from this function alone, so an override that calls it must test
    // IsSkipped() before going on.
    if (!TmuxSession::available()) GTEST_SKIP() << "tmux is not installed";
}

void TerminalTest::installScreenImages(bool startup, bool menu) {
    constexpr auto overwrite = std::filesystem::copy_options::overwrite_existing;
    if (startup) std::filesystem::copy_file(builtScreenImage("data1.dat"), folder.path() / "data1.dat", overwrite);
    if (menu) std::filesystem::copy_file(builtScreenImage("data2.dat"), folder.path() / "data2.dat", overwrite);
}

void TerminalTest::writeSettings() {
    writeFile(folder.path() / "dezidu.cfg", settingsBytes());
}

std::unique_ptr<TmuxSession> TerminalTest::start(std::string term, std::string locale) {
    return std::make_unique<TmuxSession>(folder.path(), std::move(term), std::move(locale));
}

// The start-up screen names Edit Configuration too, and a screen is drawn from the top down: the
// menu is whole once its first item and its last row, the key help, are on the screen.
bool TerminalTest::reachMenu(TmuxSession& session, std::string_view key) {
    if (!session.waitFor("Press any key to continue")) return false;
    session.send(key);
    return session.waitUntil([](const StyledScreen& screen) {
        return rowText(screen, kMenuItems[0].row).find("Edit Configuration") != std::string::npos &&
               rowText(screen, 25).find("Esc Exit to DOS") != std::string::npos;
    });
}

}  // namespace dezidu::testing
