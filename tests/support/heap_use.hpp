// The heap memory the test program holds, counted by its own operator new and delete: a test
// can tell whether what it runs holds more as its input grows.
#pragma once

#include <cstddef>

namespace dezidu::testing {

// Bytes held on the heap now.
std::size_t heapInUse();
// The most held since the last call of resetHeapPeak (or the start).
std::size_t heapPeak();
void resetHeapPeak();

}  // namespace dezidu::testing
