// The words that tell where a rescue copy of a bulletin is kept, with the command that posts it.
#pragma once

#include <string>
#include <string_view>

#include "publish/update/rescue_copy.hpp"

namespace dezidu {

// Where the copy is kept and the command that posts it as the bulletin it was going to be, run in
// the board's folder: "dezidu.sav; to post it: dezidu post --cp437 -s Meeting dezidu.sav". The
// subject is CP437 as typed; an empty one is written SUBJECT, for the sysop to fill in.
std::string keptWithPostCommand(const RescueCopy& copy, std::string_view subject);

// `word` as one word for the shell (bash, ksh, zsh), in printable ASCII only: as it is when that
// is safe, else in single quotes, or as $'...' with \xNN for the bytes outside printable ASCII.
std::string shellQuoted(std::string_view word);

}  // namespace dezidu
