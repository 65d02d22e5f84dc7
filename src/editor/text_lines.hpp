// Lines of the editor's text: runs of bytes ended by CR, addressed by 1-based byte positions.
// A CR and the LF after it end a line together; a CR with no LF after it ends a line alone, so
// that a text with such line ends shows and edits every one of its bytes.
#pragma once

#include <string>

namespace dezidu::text_lines {

// The position of the first CR at or after `pos`, or 0 when there is none.
int findLineEnd(const std::string& text, int pos);

// How many bytes end the line whose CR stands at `crPos`: 2 for CR LF, 1 for a CR alone.
int lineEndLength(const std::string& text, int crPos);

// Where the line after the one ended by the CR at `crPos` starts.
inline int nextLineStart(const std::string& text, int crPos) { return crPos + lineEndLength(text, crPos); }

// The start of the line before the line starting at `lineStart` (1 when it is the first line).
int previousLineStart(const std::string& text, int lineStart);

bool endsInCrLf(const std::string& text);

}  // namespace dezidu::text_lines
