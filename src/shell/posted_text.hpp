// The text of a bulletin posted from the command line: UTF-8 from a script or a file, turned into
// the CP437 lines of the news files and into the bytes the editor would have saved for it.
#pragma once

#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace dezidu {

// A character a bulletin cannot hold, at its line and column (both counted from 1, the column in
// characters).
class PostedTextError : public std::runtime_error {
public:
    PostedTextError(int line, int column, const std::string& what);
    int line() const { return line_; }
    int column() const { return column_; }
    const std::string& reason() const { return reason_; }

private:
    std::string reason_;
    int line_;
    int column_;
};

// The lines of a UTF-8 text in CP437, each character as its byte. Lines end at LF or CR LF; a
// final line end starts no other line; a byte-order mark at the start is dropped; tabs stay. A
// character CP437 has not, a control character (a lone CR among them), or bytes that are not
// UTF-8 throw PostedTextError.
std::vector<std::string> postedLines(std::string_view utf8);

// True when the lines hold nothing but blanks and tabs.
bool isBlank(const std::vector<std::string>& lines);

// What the editor saves (CR LF lines) when `lines` are typed into it one after the other, Enter
// between them, on an empty text with word wrap at `wrapColumn`: a tab gives blanks to the next
// multiple of 8, a line that runs past the margin breaks at its last blank before the typed
// character, a word longer than the margin is not broken at a blank (what of it was typed up to
// the character past the margin stays on its line, the rest goes on the next), and the blank
// that an empty text starts with ends up at the end of the last line typed.
std::string typedBody(const std::vector<std::string>& lines, int wrapColumn);

}  // namespace dezidu
