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

// How a typographic character that CP437 lacks (a curly quote, a dash, the ellipsis, ...) is
// taken: refused as any other character CP437 has not, or replaced by its plain stand-in (see
// cp437_stand_ins.hpp).
enum class StandIns { refuse, replace };

struct PostedLines {
    std::vector<std::string> lines;
    int replaced = 0;  // characters replaced by their stand-ins
};

// The lines of a UTF-8 text in CP437, each character as its byte. Lines end at LF or CR LF; a
// final line end starts no other line; a byte-order mark at the start is dropped; tabs stay. A
// character CP437 has not (unless replaced by its stand-in), a control character (a lone CR
// among them), or bytes that are not UTF-8 throw PostedTextError.
PostedLines postedLines(std::string_view utf8, StandIns standIns);
std::vector<std::string> postedLines(std::string_view utf8);  // refusing stand-ins

// A body in CP437 as the editor saves it (a rescue copy): the bytes as they are, lines ending in
// CR LF, an LF alone made CR LF. Control bytes other than the tab, which the editor never
// saves, throw PostedTextError (the column counted in bytes).
std::string savedBody(std::string_view cp437);

// True when the bytes hold nothing but blanks, tabs and line ends.
bool isBlankText(std::string_view bytes);

// True when the lines hold nothing but blanks and tabs.
bool isBlank(const std::vector<std::string>& lines);

// What the editor saves (CR LF lines) when `lines` are typed into it one after the other, Enter
// between them, on an empty text with word wrap at `wrapColumn`: a tab gives blanks to the next
// multiple of 8, a line that runs past the margin breaks at its last blank before the typed
// character, a word longer than the margin is not broken at a blank (what of it was typed up to
// the character past the margin stays on its line, the rest goes on the next), and the blank
// that an empty text starts with ends up at the end of the last line typed. With `pipeCodes` the
// columns are those callers see: a pipe code (pipe_codes.hpp) takes none, and is typed whole.
std::string typedBody(const std::vector<std::string>& lines, int wrapColumn, bool pipeCodes = false);

}  // namespace dezidu
