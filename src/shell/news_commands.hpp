// dezidu list, remove and trim: the bulletins of both news files, numbered from the top (newest
// first), and taking them out of both files in one step.
#pragma once

namespace dezidu {

struct CommandContext;
struct ParsedCommand;

int runListCommand(const ParsedCommand& command, CommandContext& context);
int runRemoveCommand(const ParsedCommand& command, CommandContext& context);
int runTrimCommand(const ParsedCommand& command, CommandContext& context);

}  // namespace dezidu
