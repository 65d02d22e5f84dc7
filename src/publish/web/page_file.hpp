// The web page written into a working file through the file layer, from the new ANSI news, with
// the page it replaces and the ANSI news file that page was drawn from at hand, so that it may
// take the earlier page's articles (see news_page.hpp).
#pragma once

#include <string>

#include "publish/news_format.hpp"
#include "publish/web/news_page.hpp"

namespace dezidu {

class Files;

struct PageFiles {
    std::string ansiNews;   // DOS name of the new ANSI news, a regular file
    std::string workFile;   // DOS name of the page's working file, which must not exist yet
    bool sendOnToDisk = true;  // its bytes go on to the disk as they are written
    // Host paths of the page that is replaced and of the ANSI news file that is replaced; "": none.
    std::string earlierPage;
    std::string oldAnsi;
    // How the ANSI writer copied the old ANSI news into the new, when it told (none: not told).
    const OldNewsCopy* ansiCopy = nullptr;
};

// An earlier page lends its articles only when Dezidu could have written it: a regular file owned
// by this user or by root that no one else may write. Anything else there is only replaced.
void writePageFile(Files& files, const PageFiles& names, const PageOptions& options);

}  // namespace dezidu
