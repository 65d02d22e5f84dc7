// Whether a file exists, decided by the directory search and never by opening it.
#pragma once

#include <string_view>

namespace dezidu {

class Files;

// The search result code: 0 found, 2 file not found, 3 path not found, 18 no more files.
int findFile(Files& files, std::string_view pattern);

// True exactly when findFile gives 0.
bool fileExists(Files& files, std::string_view name);

}  // namespace dezidu
