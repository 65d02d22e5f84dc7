// `dezidu export`: the web page or the Atom feed of the news written once, from the news files
// as they are, for a board that does not want them written with every change of the news.
#pragma once

namespace dezidu {

struct ParsedCommand;
struct CommandContext;

// --html FILE and --feed FILE, either or both; FILE "-" is standard output. Each file is replaced
// in one step.
int runExportCommand(const ParsedCommand& command, CommandContext& context);

}  // namespace dezidu
