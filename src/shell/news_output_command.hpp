// `dezidu news [--since YYYY-MM-DD] [--plain] [--for NAME]`: the bulletins' bytes, as the ANSI or
// the plain news file holds them, on standard output, for a logon script, a web server or mail.
// No paging, no prompt, and no caller's mark is changed.
#pragma once

namespace dezidu {

struct CommandContext;
struct ParsedCommand;

int runNewsOutputCommand(const ParsedCommand& command, CommandContext& context);

}  // namespace dezidu
