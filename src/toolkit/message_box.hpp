// A one-line message in a small shadowed box in the middle of the screen. It only draws: the
// caller saves the screen before and puts it back after.
#pragma once

#include <string>

namespace dezidu {

class Platform;

// Box from (14, 20) to (16, 60) in the console's colours, the message centred on row 15.
void ShowMessageBox(Platform& machine, const std::string& message);

}  // namespace dezidu
