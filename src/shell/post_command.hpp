// dezidu post: a bulletin from a file, standard input or the sysop's own editor, published on top
// of both news files exactly as the full-screen program publishes the same text typed in.
#pragma once

namespace dezidu {

struct CommandContext;
struct ParsedCommand;

int runPostCommand(const ParsedCommand& command, CommandContext& context);

}  // namespace dezidu
