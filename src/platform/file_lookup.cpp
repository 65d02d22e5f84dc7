#include "platform/file_lookup.hpp"

#include "platform/directory_search.hpp"
#include "platform/files.hpp"

namespace dezidu {

int findFile(Files& files, std::string_view pattern) {
    DirectorySearch search(files.fileSystem());
    return search.first(pattern);
}

bool fileExists(Files& files, std::string_view name) { return findFile(files, name) == search::found; }

}  // namespace dezidu
