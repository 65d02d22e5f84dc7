// The message box.
#include "toolkit/message_box.hpp"

#include "platform/machine/platform.hpp"
#include "toolkit/boxes.hpp"

namespace dezidu {

namespace {
constexpr int kTop = 14, kLeft = 20, kBottom = 16, kRight = 60;
constexpr int kMessageRow = 15, kMiddleCol = 40;
}  // namespace

void ShowMessageBox(Platform& machine, const std::string& message) {
    DrawBox(machine, kTop, kLeft, kBottom, kRight);
    int col = kMiddleCol - static_cast<int>(message.size() / 2);
    // A message too long for the row starts in column 1 and is cut at column 80, so that the
    // console neither starts it off the screen nor wraps it onto the next rows.
    if (col < 1) col = 1;
    std::string shown = message;
    if (shown.size() > static_cast<std::size_t>(kScreenCols - col + 1)) shown.resize(kScreenCols - col + 1);
    machine.console.locate(kMessageRow, col);
    machine.console.print(shown);
}

}  // namespace dezidu
