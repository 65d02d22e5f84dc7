// What the fuzz targets share: a fresh temporary folder that a target works in, made the
// current folder once at the start and removed when the process ends; reading a file whole;
// and stopping with a finding.
#pragma once

#include <string>

namespace dezidu::fuzzing {

void enterFuzzFolder();

std::string readWhole(const char* name);

// Names the broken rule on stderr and aborts, which the fuzzer takes as a finding.
[[noreturn]] void fail(const char* target, const std::string& what);

}  // namespace dezidu::fuzzing
