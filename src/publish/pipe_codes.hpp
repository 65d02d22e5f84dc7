// The pipe colour codes of the BBS world in a bulletin's body: a bar and two digits, |00 to |15
// for a foreground colour (the PC colour numbers), |16 to |23 for a background (PC colours 0-7).
// Anything else after a bar is text, the bar too.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "publish/readers/pipe_code_form.hpp"

namespace dezidu {

// The text as callers see it in the plain file: the codes taken out.
std::string withoutPipeCodes(std::string_view text);

// How many of the text's characters callers see: the codes count for nothing.
std::size_t visibleLength(std::string_view text);

// The codes of a body turned into colour sequences, line after line. A foreground code becomes
// the colour table's entry for it (|00, black, for which the table has none, the same form:
// ESC[0;30m); a background code the SGR of that background, ESC[40m to ESC[47m. The table's
// entries reset every attribute, so a foreground after a background sets that background again:
// it stays in force until the end of the body.
// The lines of a body as the coloured file holds them (the text colour in front of the first
// taken off), their colour sequences written back as the pipe codes that give them: the inverse
// of PipeColours for what it writes. A background that a foreground only sets again gives no
// code; a sequence no code gives is left out.
std::vector<std::string> pipeCodedLines(const std::vector<std::string>& colouredLines);

class PipeColours {
public:
    std::string coloured(std::string_view line);

private:
    int background_ = -1;  // PC colour 0-7 in force, -1 for none set
};

}  // namespace dezidu
