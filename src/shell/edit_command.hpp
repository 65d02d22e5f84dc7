// dezidu edit N: a posted bulletin changed, its body in the sysop's editor or from a file, its
// subject with -s, written again in both news files in its place (or on top with --redate).
#pragma once

namespace dezidu {

struct CommandContext;
struct ParsedCommand;

int runEditCommand(const ParsedCommand& command, CommandContext& context);

}  // namespace dezidu
