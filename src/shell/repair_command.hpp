// dezidu repair: the news files brought back in step from the one named, through the same update
// as every other change (see news_repair.hpp); --dry-run says what it would change.
#pragma once

namespace dezidu {

struct CommandContext;
struct ParsedCommand;

int runRepairCommand(const ParsedCommand& command, CommandContext& context);

}  // namespace dezidu
