// `dezidu door DROPFILE`: Dezidu as a door of a board. The caller the drop file describes is shown
// the bulletins new to them, newest first, page by page, on the line the board handed over, and
// what they saw is marked for their next call. A drop file that cannot be used is one line on
// stderr and nothing to the caller.
#pragma once

namespace dezidu {

struct CommandContext;
struct ParsedCommand;

int runDoorCommand(const ParsedCommand& command, CommandContext& context);

}  // namespace dezidu
