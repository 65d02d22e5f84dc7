// The settings form: the seven settings shown, changed one at a time, then saved or cancelled.
#pragma once

#include "config/settings.hpp"

namespace dezidu {

class Platform;

// Runs the form until Save or Cancel; the caller then shows the main menu again.
void runConfigForm(Platform& machine, Settings& settings);

}  // namespace dezidu
