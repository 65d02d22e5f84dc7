// A fresh temporary folder that the fuzz target works in, made the current folder once at the
// start and removed when the process ends.
#pragma once

namespace dezidu::fuzzing {

void enterFuzzFolder();

}  // namespace dezidu::fuzzing
