// A request from outside to end the program (a hang-up or a termination signal). It is thrown
// where the program waits, so that everything unwinds through its guards; it is no error.
#pragma once

#include <string>

namespace dezidu {

struct TerminationRequested {
    int signal;
    // What the program did on the way out that the user should be told (where an unsaved text
    // was kept), for the error log; empty when there is nothing to say.
    std::string report = {};
};

}  // namespace dezidu
