// dezidu post: a bulletin from a file, standard input or the sysop's own editor, published on top
// of both news files exactly as the full-screen program publishes the same text typed in.
#pragma once

#include <string>

#include "shell/posted_text.hpp"

namespace dezidu {

struct CommandContext;
struct ParsedCommand;

int runPostCommand(const ParsedCommand& command, CommandContext& context);

// The rules of post, which dezidu edit shares. `undone` ends the line of a failure ("nothing was
// posted"); characters replaced by their stand-ins are counted in `replaced`.
// The subject as the news files hold it: one line of CP437, as given (no field rule), that leaves
// its line within 79 columns.
std::string postedSubject(const std::string* given, StandIns standIns, int& replaced, const std::string& undone);
// The body as the editor would save it when `utf8`, read from `source`, is typed into it (see
// typedBody); a usage error when it is blank.
std::string postedBody(const std::string& utf8, const std::string& source, StandIns standIns, bool pipeCodes,
                       int& replaced, const std::string& undone);

}  // namespace dezidu
