// Bytes the news-file tests expect, written out from the layout of the news files.
#pragma once

#include <string>

#include "support/repeated.hpp"

namespace dezidu::testing {

// The plain divider line of = and -: 40 = and 39 - in turn, 79 characters.
inline const std::string kEqualsDashes =
    "=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=";

// The coloured divider line of = in light red and - in yellow.
inline const std::string kColouredEqualsDashes = repeated("\x1b[1;31m=\x1b[1;33m-", 39) + "\x1b[1;31m=";

// One bulletin, subject "Meeting", body "Hello" and "World " (typed in front of the editor's
// starting blank), published on 03-07-1994 with the dividers above over one line of old news.
inline const std::string kOldAscii = "Old news\r\n";
inline const std::string kOldAnsi = "\x1b[0;32mOld news\r\n";
inline const std::string kNewAscii = kEqualsDashes +
                                     "\r\n\r\nSubject : Meeting\r\nDate    : 03-07-1994\r\n\r\nHello\r\nWorld \r\n"
                                     "\r\nPosted with Dezidu\r\n" + kOldAscii;
inline const std::string kNewAnsi =
    kColouredEqualsDashes +
    "\r\n\r\n\x1b[1;37mSubject : \x1b[1;32mMeeting\r\n\x1b[1;37mDate    : \x1b[1;32m03-07-1994\r\n"
    "\r\n\x1b[1;36mHello\r\nWorld \r\n\r\n\x1b[1;33mPosted with Dezidu\r\n" + kOldAnsi;

}  // namespace dezidu::testing
