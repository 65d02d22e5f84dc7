// A request from outside to end the program (a hang-up or a termination signal). It is thrown
// where the program waits, so that everything unwinds through its guards; it is no error.
#pragma once

namespace dezidu {

struct TerminationRequested {
    int signal;
};

}  // namespace dezidu
