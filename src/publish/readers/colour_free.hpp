// Text read without its SGR sequences (ESC [ digits and semicolons m), as withoutColours gives
// it, a piece at a time: a body of any size compared, digested or written again colours aside
// without being held.
#pragma once

#include <functional>
#include <string_view>

namespace dezidu {

class ByteSource;

// Hands on the bytes of `source`, from its start to its end, without the SGR sequences, in
// pieces. The source is read once; the bytes of a sequence begun in an earlier piece that turns
// out to be text are read again.
void forEachColourFreePiece(ByteSource& source, const std::function<void(std::string_view)>& piece);

}  // namespace dezidu
